-- Saved with a byte-order mark, as some Windows editors save: so are the script it
-- loads and the string table.
function boot()
  file_load_lua("more.lua")
  texts = {}
  file_load_strings("texts", "texts.txt")
  log("windows: " .. more .. ", " .. texts.greeting .. ", " .. tostring(texts["\239\187\191greeting"]))
  sys_exit()
end
function init() end
function update() end
function render() end
