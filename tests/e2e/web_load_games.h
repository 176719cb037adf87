#pragma once
// The games of the web load checks, shared by the end-to-end tests and the benchmark. Each
// is preceded by a line that sets its constants (COUNT, SERVER).
#include <string>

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

// The start of a game that counts its frames with tick() and keeps, from the tenth
// frame on, the longest one in `worst` (seconds).
inline constexpr const char* kFrameClock = R"(
local frames, last, worst = 0, 0, 0
function boot() end
function init() end
function render() end
local function tick()
  frames = frames + 1
  local now = timer_systime()
  if frames > 10 then worst = math.max(worst, now - last) end
  last = now
end
)";

// COUNT GETs of SERVER .. "/" (https or plain) started in the tenth frame (none with
// COUNT 0); once none is busy and at least sixty frames have passed, how they ended and
// the longest frame from the one that started them on.
inline const std::string kHttpsRequestsGame = std::string(kFrameClock) + R"(
local ids = {}
function update(dt)
  tick()
  if frames == 10 then
    for i = 1, COUNT do ids[i] = net_get(SERVER .. "/") end
  elseif frames > 10 then
    local errors, other, busy = 0, 0, 0
    for i = 1, COUNT do
      local status = net_status(ids[i])
      if status == "error" then
        errors = errors + 1
        if not string.find(net_output(ids[i]), "certificate", 1, true) then other = other + 1 end
      elseif status == "busy" then
        busy = busy + 1
      end
    end
    if busy == 0 and frames > 70 then
      log(string.format("worst frame %d ms", worst * 1000))
      log("errors " .. errors .. " of " .. COUNT .. ", " .. other .. " not about the certificate")
      if COUNT > 0 then log("first: " .. tostring(net_output(ids[1]))) end
      sys_exit()
    end
  end
end
)";

// One GET of SIZE bytes (letters a to z over and over) from SERVER .. "/big" started in
// the tenth frame; once it has ended, the longest frame from that one on, then whether
// the reply arrived whole.
inline const std::string kBigReplyGame = std::string(kFrameClock) + R"(
local id = 0
function update(dt)
  tick()
  if frames == 10 then
    id = net_get(SERVER .. "/big")
  elseif frames > 10 and net_status(id) ~= "busy" then
    log(string.format("worst frame %d ms in %d frames", worst * 1000, frames - 10))
    local reply = net_output(id) or ""
    local whole = #reply == SIZE
    for i = 1, #reply, 4093 do
      if string.byte(reply, i) ~= 97 + (i - 1) % 26 then whole = false break end
    end
    log("reply " .. net_status(id) .. " " .. #reply .. " bytes, " .. (whole and "whole" or "damaged"))
    sys_exit()
  end
end
)";

// COUNT GETs of SERVER .. "/held/<i>" started in one frame, each answered with its path
// and then SIZE letters (a to z over and over); once none is busy, how many ended with
// their own reply whole.
inline const std::string kHeldRepliesGame = std::string(kFrameClock) + R"(
local ids, started_at = {}, 0
local function own(i)
  local reply, path = net_output(ids[i]) or "", "/held/" .. i
  if #reply ~= #path + SIZE or string.sub(reply, 1, #path) ~= path then return false end
  for at = 1, SIZE, 4093 do
    if string.byte(reply, #path + at) ~= 97 + (at - 1) % 26 then return false end
  end
  return true
end
function update(dt)
  tick()
  if frames == 10 then
    for i = 1, COUNT do ids[i] = net_get(SERVER .. "/held/" .. i) end
    started_at = timer_systime()
  elseif frames > 10 then
    local busy = 0
    for i = 1, COUNT do
      if net_status(ids[i]) == "busy" then busy = busy + 1 end
    end
    if busy == 0 or timer_systime() - started_at > 20 then
      local whole = 0
      for i = 1, COUNT do
        if own(i) then whole = whole + 1 end
      end
      log("held replies: " .. whole .. " of " .. COUNT .. " their own and whole, " .. busy .. " busy")
      sys_exit()
    end
  end
end
)";

// A large GET from BIG .. "/big" started in the tenth frame; three frames later, with
// its transfer paused by the frame's byte budget, COUNT https GETs to SERVER (most of
// them waiting to be attached) and the end of the game.
inline const std::string kExitWhilePausedGame = std::string(kFrameClock) + R"(
local big = 0
function update(dt)
  tick()
  if frames == 10 then
    big = net_get(BIG .. "/big")
  elseif frames == 13 then
    for i = 1, COUNT do net_get(SERVER .. "/") end
    log("big " .. net_status(big) .. " with " .. #(net_output(big) or "") .. " bytes")
    log(string.format("exit at %d", timer_systime() * 1000))
    sys_exit()
  end
end
)";

// One https GET of SERVER, and a second later how it stands.
inline constexpr const char* kOneHttpsRequestGame = R"(
local id, started_at
function boot() end
function init()
  id = net_get(SERVER .. "/")
  started_at = timer_systime()
end
function update(dt)
  if timer_systime() - started_at > 1 then
    log("after a second: " .. net_status(id) .. ", " .. tostring(net_output(id)))
    sys_exit()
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
