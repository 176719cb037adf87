-- 200 text components in DejaVu Sans 18 px (data/fonts/dejavu.ttf, which run.sh copies
-- from the system's DejaVuSans.ttf) in a 5 x 40 grid of one scene layer, TrueText on.
-- Case "changing": each component's text is set anew every frame ("score " .. frame * i);
-- case "static": the texts stay "label i".
local frame, mode, scene, labels = 0, 'static', nil, {}
function boot() end
function init()
  file_load_lua('timing.lua')
  scene = Scene()
  local layer = Layer()
  scene:attach_layer(layer)
  for i = 1, 200 do
    local object = GameObject()
    object:setup{x = ((i - 1) % 5) * 200 + 8, y = math.floor((i - 1) / 5) * 19}
    local label = TextComponent()
    label:setup{font = 'dejavu18', text = 'label ' .. i, align = 'left top'}
    object:attach_component(label)
    layer:attach_object(object)
    labels[i] = label
  end
  bench.run({
    {name = 'components changing 200', start = function() mode = 'changing' end},
    {name = 'components static 200', start = function()
      mode = 'static'
      for i = 1, 200 do labels[i]:set_text('label ' .. i) end
    end}})
end
function update(dt)
  bench.update(dt)
  scene:update(dt)
end
function render()
  frame = frame + 1
  if mode == 'changing' then
    for i = 1, 200 do labels[i]:set_text('score ' .. frame * i) end
  end
  scene:render()
  bench.frame()
end
