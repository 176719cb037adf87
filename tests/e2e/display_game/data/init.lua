-- A windowed game with sound: a tone loops while boxes move, and every frame saves its
-- count in a save of 64 KiB, "frame N" and then padding. With a "frames.txt" in the
-- data folder it ends itself after that many frames; else it runs until it is stopped.
-- With a "msg.txt" it opens a script message box at its tenth frame and saves "after box"
-- once the box is gone.
local frames, last, box = 0, nil, false
local padding = string.rep('.', 65536 - 16)

function boot() end

function init()
  snd_load()
  snd_play_sound('hum', true, 0.5)
  if file_exists('frames.txt') then last = tonumber(file_load('frames.txt')) end
  box = file_exists('msg.txt')
  log('display: running')
end

function update(dt)
  frames = frames + 1
  file_save('save.txt', string.format('frame %9d', frames) .. padding)
  if box and frames == 10 then
    log('display: box open')
    msg('The display may go while this box is open.')
    file_save('after-box.txt', 'after box')
    log('display: box closed')
  end
  if last and frames >= last then
    log('display: ' .. frames .. ' frames')
    sys_exit()
  end
end

function render()
  gfx_render_box(0, 0, 320, 240, 1, 0, gfx_color(0.1, 0.2, 0.3))
  gfx_render_box(frames % 280, 100, 40, 40, 1, frames, gfx_color(1, 0.8, 0.2), 20, 20)
end

function destroy() log('display: destroyed') end
