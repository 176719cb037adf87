-- Mistakes that draw or do nothing, made every frame: key names the key tables do not
-- know, a particle file with a misspelt key, and clickable objects never given
-- finalize_setup. The configuration adds a value of the wrong form and a stray word.
local frames = 0
local scene

function boot() end

local function object(layer, id)
  local o = GameObject()
  layer:attach_object(o)
  o:setup{id = id}
  return o
end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  for _ = 1, 3 do
    local button = object(layer, 'button')
    button.on_left_click = function() end
    button.on_mouse_in = function() end
  end
  local finalized = object(layer, 'finalized')
  finalized.on_left_click = function() end
  finalized:finalize_setup()
  object(layer, 'plain')
end

function update(dt)
  frames = frames + 1
  scene:update(dt)
  local pressed = kbd_struck('pgup') or kbd_down('pgup') or kbd_repeat('PgDn') or kbd_struck('pageup')
  gfx_particle_release(gfx_particle_start('fx/sparks.txt', 10, 10))
  if frames == 5 then
    log('warnings: 5 frames, pressed ' .. tostring(pressed))
    sys_exit()
  end
end

function render()
  scene:render()
end
