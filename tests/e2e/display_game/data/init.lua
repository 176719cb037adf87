-- A windowed game with sound: a tone loops while boxes move. With a "frames.txt" in the
-- data folder it ends itself after that many frames; else it runs until it is stopped.
local frames, last = 0, nil

function boot() end

function init()
  snd_load()
  snd_play_sound('hum', true, 0.5)
  if file_exists('frames.txt') then last = tonumber(file_load('frames.txt')) end
  log('display: running')
end

function update(dt)
  frames = frames + 1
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
