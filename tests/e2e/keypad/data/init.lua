-- The keypad under real keys: every key name struck is logged as it comes, and what
-- was typed is gathered. Esc ends the game, naming any key still down; it gives up
-- after 60 s.
local names = {'ins', 'end', 'down', 'pagedn', 'left', 'ncenter', 'right', 'home', 'up', 'pageup', 'del',
               'n0', 'n1', 'n2', 'n3', 'n4', 'n5', 'n6', 'n7', 'n8', 'n9', 'ndel'}
local typed = ''
local elapsed = 0
local first = true
local held_down = false

function boot() end

function init()
  log('keypad: ready')
end

function update(dt)
  elapsed = elapsed + dt
  if first then
    -- Nothing typed yet: a single nil.
    log('keypad: chars ' .. select('#', kbd_chars()) .. ' ' .. type(kbd_chars()))
    first = false
  end
  for _, name in ipairs(names) do
    if kbd_struck(name) then log('key ' .. name) end
  end
  if kbd_down('down') then held_down = true end
  typed = typed .. (kbd_chars() or '')
  if kbd_struck('esc') or elapsed > 60 then
    log('keypad: typed "' .. typed .. '"')
    if held_down then log('keypad: down was held') end
    for _, name in ipairs(names) do
      if kbd_down(name) then log('keypad: ' .. name .. ' still down') end
    end
    sys_exit()
  end
end

function render() end
