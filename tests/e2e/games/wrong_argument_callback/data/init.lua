-- A wrong argument inside an object's on_update, which the engine calls from the scene's
-- update: the position is the callback's own line.
local scene

function boot() end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer:finalize_setup()
  local ship = GameObject()
  layer:attach_object(ship)
  ship:setup({id = 'ship'})
  ship.on_update = function(self, dt)
    self:set_z(nil)
  end
  ship:finalize_setup()
end

function render() end
function update(dt) scene:update(dt) end
