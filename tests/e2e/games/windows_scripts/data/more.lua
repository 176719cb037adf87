more = "more.lua ran"
