-- A game in Japanese whose strings ship as a pack ("lang_ja.pck", written by the test)
-- beside an English folder: the pack's strings are the ones loaded.
function boot()
  texts = {}
  file_load_strings('texts', 'strings.txt')
  log('language ' .. velk.language .. ': ' .. texts.greeting)
  sys_exit()
end
function init() end
function update(dt) end
function render() end
