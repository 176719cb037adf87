-- Names with '?' and '*' are names. Beside "a.txt", "?.txt" and "*.txt" are not there (a
-- load of one is the script's own "can't find" error, never a fatal one); save slots named
-- from player input ("what?") save, are found and load back; file_search keeps its patterns.
local function listing(pattern)
  local names = {}
  for name in pairs(file_search(pattern, true, false, false)) do names[#names + 1] = name end
  table.sort(names)
  return table.concat(names, ' ')
end

function boot()
  for _, name in ipairs{'?.txt', '*.txt', 'a.tx?'} do
    local ok, err = pcall(file_load, name)
    log(string.format('%s exists %s, loads %s (%s)', name, tostring(file_exists(name)), tostring(ok),
                      tostring(string.find(err, "Can't find file", 1, true) ~= nil)))
  end
  file_save('saves/what?', 'slot one')
  file_save('saves/star*', 'slot two')
  for _, name in ipairs{'saves/what?', 'saves/star*', 'saves/*', 'saves/what*'} do
    log(name .. ' exists ' .. tostring(file_exists(name)) .. (file_exists(name) and ': ' .. file_load(name) or ''))
  end
  log('search *.txt: ' .. listing('*.txt') .. '; saves/*: ' .. listing('saves/*'))
  sys_exit()
end
function init() end
function update(dt) end
function render() end
