-- Mistakes that change nothing a release build says: misspelt setup keys, a sprite that
-- reaches past its image, mouse callbacks that never fire, and method arguments that are
-- read as nothing. Line numbers matter: the test looks for them.
local frames = 0
local scene

function boot() end

function init()
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  local hero = GameObject()
  layer:attach_object(hero)
  hero:setup{id = 'hero', on_left_click = 'clicked', scael = 2}
  hero.on_mouse_in = function() end
  local picture = BitmapComponent()
  hero:attach_component(picture)
  picture:setup{bitmap = 'sheet.png', sprite = 'inside', alhpa = 0.5}
  local shape = BoxShapeComponent()
  hero:attach_component(shape)
  shape:setup{}
  local walker = GameObject()
  layer:attach_object(walker)
  walker:set_x('abc')
  walker:set_y(5, 6)
  walker:set_angle({})
  walker:set_scale_x('12')
  walker:setup{x = '0=0 1=10 cosine loop', y = {}}
  local panel = RectangleComponent()
  walker:attach_component(panel)
  panel:setup{w = 10, h = 10}
  panel:set_size('wide', 10)
  log('mistakes: scale_x ' .. walker:scale_x() .. ', x ' .. walker:x())
end

function update(dt)
  frames = frames + 1
  scene:update(dt)
  if frames == 3 then
    log('mistakes: 3 frames')
    sys_exit()
  end
end

function render()
  scene:render()
end
