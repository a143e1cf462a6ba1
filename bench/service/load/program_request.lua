-- The program's own request: 张三, seven characters, head, quatrain, with the
-- headers it sends.
wrk.method = "GET"
wrk.path = "/fasong.php?w=%u5F20%u4E09%20&num=7&type=1&yayuntype=3"
wrk.headers["Accept"] = "*/*"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Accept-Language"] = "zh-Hans-CN,zh-Hans;q=0.5"
wrk.headers["User-Agent"] = "Mozilla/5.0 (Windows NT 10.0; WOW64; Trident/7.0; rv:11.0) like Gecko"
wrk.headers["Connection"] = "Keep-Alive"
wrk.headers["Cache-Control"] = "no-cache"
wrk.headers["Cookie"] = ""

-- Count answers that are not 200, so a run that "served" errors shows it.
-- Each thread runs in a Lua state of its own and done() in yet another, so
-- every thread counts in a global of its own state and done() adds them up
-- through the thread objects setup() kept.
local threads = {}
setup = function(thread)
  table.insert(threads, thread)
end
init = function(args)
  non200 = 0
end
response = function(status, headers, body)
  if status ~= 200 then non200 = non200 + 1 end
end
done = function(summary, latency, requests)
  local bad = 0
  for _, thread in ipairs(threads) do bad = bad + thread:get("non200") end
  io.write(string.format("non-200 answers: %d\n", bad))
end
