-- The same loop as script_loop.quill, in Lua: cut, strip, classify, count as text.
local f = assert(io.open(arg[1], "rb"))
local page = f:read("a")
f:close()
local patterns = {
  {"Metallica", "metal"}, {"ABBA", "disco"}, {"Queen", "rock"},
  {"Beatles", "sixties"}, {"Mozart", "classical"},
}
local n = "0"
local title, category
repeat
  local s = page
  local at = s:find("<b>", 1, true)
  s = at and s:sub(at + 3) or ""
  local stop = s:find("</b>", 1, true)
  if stop then s = s:sub(1, stop - 1) end
  s = s:gsub("^[0-9_,.%-]+", "")
  title = s
  category = "unknown"
  for _, p in ipairs(patterns) do
    if s:find(p[1], 1, true) then category = p[2]; break end
  end
  n = tostring(tonumber(n) + 1)
until tonumber(n) >= 100000
print(n .. " " .. category .. " " .. title)
