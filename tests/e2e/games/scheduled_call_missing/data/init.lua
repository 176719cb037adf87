-- A snowman schedules a call of a function it never defines: the error names both.
local scene

function boot() end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  local snowman = GameObject()
  layer:attach_object(snowman)
  snowman:setup({id = 'snowman'})
  snowman:finalize_setup()
  snowman:schedule_call('melt', 0.01)
  log('script: melt scheduled')
end

function update(dt) scene:update(dt) end

function render() end
