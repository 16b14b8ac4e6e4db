target_sources(qplatform PRIVATE
  desktop/desktop.cpp
  desktop/message_box.cpp
  desktop/resources.cpp)
