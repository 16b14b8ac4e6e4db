target_sources(qplatform PRIVATE
  mmtimer/timer_thread.cpp)
