-- Draws a small scene through the graphics API and the bitmap components, then saves a
-- screenshot of the third frame and ends. The test writes hero.png and strip.png.
local frames = 0

function boot() end

-- An object at (x, y) in the layer showing one component set up with the keys.
local function attach(layer, x, y, component, keys)
  local object = GameObject()
  object:setup{x = x, y = y}
  component:setup(keys)
  object:attach_component(component)
  layer:attach_object(object)
end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  attach(layer, 200, 60, BitmapComponent(), {bitmap = 'hero.png'})
  attach(layer, 260, 60, AnimatedBitmapComponent(), {idle = 'fps=1 bitmap=strip.png f1 f2'})
  -- Drawn while the walker's quad still waits in the batch: it must cover its corner.
  attach(layer, 270, 70, AnimatedGridComponent(), {bitmap = 'hero.png', rows = 1, columns = 1})
  attach(layer, 200, 160, AnimatedGridComponent(), {bitmap = 'hero.png', rows = 2, columns = 2})
  canvas = gfx_create_bitmap(32, 32, true)
end

function update(dt)
  frames = frames + 1
  scene:update(dt)
end

function render()
  gfx_render_box(0, 0, 320, 240, 1, 0, '000040')
  gfx_render_target(canvas, '00ff00', 1)
  gfx_render_box(8, 8, 16, 16, 1, 0, 'ffffff')
  gfx_render_target(nil)
  gfx_render_sprite(canvas, 'main', 60, 60)
  gfx_render_sprite(canvas, 'main', 60, 160, 1, 0, 0.5, 0.5, 'ff0000')
  scene:render()
  if frames == 3 then
    gfx_screenshot('shot.bmp')
    log('gfx: screenshot taken')
    sys_exit()
  end
end
