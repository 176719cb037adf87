-- Starts the effect the test wrote as "big.txt": a file past its slot bound ends the game
-- before the next line.
function boot() end

function init()
  log('fx: starting big.txt')
  gfx_particle_start('big.txt', 160, 120)
  log('fx: big.txt started')
end

function update() sys_exit() end
function render() end
