-- A native method given straight as a callback: the engine deletes the dropped scene
-- between frames, outside any script, and calls its layer's on_destroy with no argument
-- for the method to read.
local scene

function boot() end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  layer.on_destroy = layer.set_enabled
  layer:finalize_setup()
end

function render() end

function update(dt)
  if scene then
    scene = nil
    collectgarbage()
    log('scene dropped')
  end
end
