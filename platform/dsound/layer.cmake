find_package(SDL2 REQUIRED)
target_sources(qplatform PRIVATE
  dsound/direct_sound.cpp
  dsound/sdl/sdl_output.cpp
  dsound/manual/manual_output.cpp)
target_link_libraries(qplatform PRIVATE SDL2::SDL2)
