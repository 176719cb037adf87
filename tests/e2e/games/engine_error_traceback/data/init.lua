-- A fatal error that an engine function raises under a script call: the log traces the
-- script's stack as a script error's does.
function boot() end

local function make_picture()
  local picture = BitmapComponent()
  picture:setup{bitmapp = 'hero.png'}
end

function init()
  make_picture()
end

function update(dt) end
function render() end
