-- Starts the effect "one.txt" (one emitter at its slot limit) over and over, keeping
-- every system, until memory runs out.
local held = {}

function boot() end

function init()
  log('memory: filling')
  for i = 1, 100000 do
    held[i] = gfx_particle_start('one.txt')
    if i % 10 == 0 then log('memory: ' .. i .. ' systems') end
  end
  log('memory: never ran out')
end

function update() sys_exit() end
function render() end
