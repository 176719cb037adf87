-- A misspelt argument reaches a scene method: the fatal text must lead the developer to
-- the line.
local scene

function boot() end
function init() scene = Scene() end
function render() end

function update(dt)
  scene:update(dtt)
end
