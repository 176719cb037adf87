-- The pointer going in and out of the window: each change of mouse.over_window is
-- logged. A click ends the game; it gives up after 60 s.
local over
local elapsed = 0

function boot() end

function init()
  log('over: ready')
end

function update(dt)
  elapsed = elapsed + dt
  if mouse.over_window ~= over then
    over = mouse.over_window
    log('over ' .. tostring(over))
  end
  if mouse.left_click or elapsed > 60 then sys_exit() end
end

function render() end
