-- Characters beyond U+FFFF in a real CJK face (fonts/noto.ttc, put there by the test),
-- white on black: U+20BB7, which the face has, at (20, 20), and U+1D400, which it lacks,
-- at (180, 20). Their measured sizes are logged, then a screenshot is saved.
local yoshi, bold_a = '𠮷', '𝐀'
local frames = 0

function boot() end

function init()
  for _, text in ipairs{yoshi, bold_a} do
    local w, h = gfx_text_size('noto48', text)
    log(string.format('text: size %dx%d', w, h))
  end
  log('text: init')
end

function update(dt)
  frames = frames + 1
end

function render()
  gfx_render_box(0, 0, 320, 240, 1, 0, '000000')
  gfx_render_text('noto48', 20, 20, yoshi, 'left top')
  gfx_render_text('noto48', 180, 20, bold_a, 'left top')
  if frames == 5 then
    gfx_screenshot('shot.bmp')
    log('text: screenshot taken')
    sys_exit()
  end
end
