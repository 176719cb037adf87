#pragma once
// The games of the web load checks, shared by the end-to-end tests and the benchmark. Each
// is preceded by a line that sets its constants (COUNT, SERVER).

// COUNT GETs to a server that takes them and never answers, all in one frame; a log line
// and a save in that frame and again a second later, with the frames of that second.
inline constexpr const char* kManyRequestsGame = R"(
local ids, started_at, last, worst, frames = {}, 0, 0, 0, 0
local function tally()
  local started, busy = 0, 0
  for i = 1, COUNT do
    if ids[i] ~= 0 then started = started + 1 end
    if net_status(ids[i]) == "busy" then busy = busy + 1 end
  end
  return started .. " busy " .. busy
end
function boot() end
function init()
  for i = 1, COUNT do ids[i] = net_get(SERVER .. "/silent") end
  log("started " .. tally())
  file_save("first.txt", "saved at once")
  log(tostring(file_load("first.txt")))
  started_at = timer_systime()
  last = started_at
end
function update(dt)
  local now = timer_systime()
  worst = math.max(worst, now - last)
  last = now
  frames = frames + 1
  if now - started_at > 1 then
    log("a second later: started " .. tally())
    file_save("second.txt", "saved later")
    log(tostring(file_load("second.txt")))
    log(string.format("frames %d in %d ms, worst %d ms", frames, (now - started_at) * 1000, worst * 1000))
    sys_exit()
  end
end
function render() end
)";

// COUNT https GETs started in one frame; once none is busy, how they ended and the
// longest frame from the one that started them on.
inline constexpr const char* kHttpsRequestsGame = R"(
local ids, frames, last, worst = {}, 0, 0, 0
function boot() end
function init() end
function update(dt)
  frames = frames + 1
  local now = timer_systime()
  if frames > 10 then worst = math.max(worst, now - last) end
  last = now
  if frames == 10 then
    for i = 1, COUNT do ids[i] = net_get(SERVER .. "/") end
  elseif frames > 10 then
    local errors, busy = 0, 0
    for i = 1, COUNT do
      local status = net_status(ids[i])
      if status == "error" then errors = errors + 1 elseif status == "busy" then busy = busy + 1 end
    end
    if busy == 0 then
      log("errors " .. errors .. " of " .. COUNT)
      log("first: " .. tostring(net_output(ids[1])))
      log(string.format("worst frame %d ms", worst * 1000))
      sys_exit()
    end
  end
end
function render() end
)";

// A request whose host name is being looked up when it is released, and another still
// being looked up when the game ends (on a network whose resolver never answers).
inline constexpr const char* kDeafLookupsGame = R"(
local first, started_at
function boot() end
function init()
  first = net_get("http://deaf.velk.test/first")
  started_at = timer_systime()
end
function update(dt)
  if timer_systime() - started_at > 1 then
    log("after a second: " .. net_status(first))
    local before = timer_systime()
    local released = net_release(first)
    log(string.format("released %s in %d ms", tostring(released), (timer_systime() - before) * 1000))
    log("second: " .. net_status(net_get("http://deaf.velk.test/second")))
    log(string.format("exit at %d", timer_systime() * 1000))
    sys_exit()
  end
end
function render() end
)";
