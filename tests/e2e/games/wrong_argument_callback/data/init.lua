-- A wrong argument inside an object's on_update, which the engine calls from the scene's
-- update: the position is the callback's own line.
local scene = Scene()

function init()
  local ship = GameObject()
  ship.on_update = function(self, dt)
    self:set_z(nil)
  end
  local layer = Layer()
  scene:attach_layer(layer)
  layer:finalize_setup()
  layer:attach_object(ship)
  ship:finalize_setup()
end

function update(dt) scene:update(dt) end
function boot() end
function render() end
