-- A game left running while the developer times the fonts: it logs each second it runs
-- and gives up after 45 s.
local elapsed, logged = 0, 0

function boot() end

function init()
  log('bench: ready')
end

function update(dt)
  elapsed = elapsed + dt
  if elapsed >= logged + 1 then
    logged = logged + 1
    log('bench: second ' .. logged)
  end
  if elapsed > 45 then sys_exit() end
end

function render() end
