-- Every frame: texts in fonts named without a size (flat functions and a component), and
-- a line too long for the text cache; one text that draws, to show the rest is not broken.
local frames = 0
local scene

function boot() end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  local object = GameObject()
  layer:attach_object(object)
  local label = TextComponent()
  label:setup{font = 'hud ', text = 'score'}
  object:attach_component(label)
  object:finalize_setup()
end

function update(dt)
  frames = frames + 1
  scene:update(dt)
end

function render()
  scene:render()
  gfx_text_size('ui', 'hello')
  gfx_render_text('ui', 10, 10, 'hello')
  gfx_render_text('system10', 10, 30, string.rep('A', 300))
  local w = gfx_text_size('system10', 'ii')
  if frames == 5 then
    log('warnings: ' .. frames .. ' frames, ii is ' .. w .. ' wide')
    sys_exit()
  end
end
