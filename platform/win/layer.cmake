target_sources(qplatform PRIVATE
  win/window.cpp
  win/geometry.cpp
  win/default_proc.cpp
  win/message_queue.cpp
  win/loop.cpp
  win/paint.cpp
  win/timers.cpp
  win/clock.cpp
  win/last_error.cpp
  win/rect.cpp
  win/sync.cpp
  win/global_memory.cpp
  win/module.cpp
  win/locale.cpp
  win/codepage.cpp
  win/library.cpp
  win/debug_output.cpp)
