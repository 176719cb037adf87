-- A 320 x 240 game in an 800 x 480 window (scale 2, 80-pixel bars left and right) draws
-- pure-coloured boxes at known places every frame. It says so after 30 frames; a click
-- (or 60 s) ends it.
local frames, elapsed = 0, 0

function boot() end
function init() end

function update(dt)
  elapsed = elapsed + dt
  if mouse.left_click or elapsed > 60 then sys_exit() end
end

function render()
  gfx_render_box(0, 0, 320, 240, 1, 0, gfx_color(0, 0, 1))
  gfx_render_box(20, 20, 100, 60, 1, 0, gfx_color(1, 0, 0))
  gfx_render_box(200, 150, 100, 80, 1, 0, gfx_color(0, 1, 0))
  gfx_render_box(310, 230, 10, 10, 1, 0, gfx_color(1, 1, 1))
  frames = frames + 1
  if frames == 30 then log('present: drawn') end
end
