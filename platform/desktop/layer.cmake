# The desktop core, and its backends in folders beside it (one line each).
target_sources(qplatform PRIVATE
  desktop/desktop.cpp
  desktop/message_box.cpp
  desktop/resources.cpp
  desktop/menu.cpp
  desktop/dialog.cpp
  desktop/edit_line.cpp
  desktop/file_dialog.cpp
  desktop/headless/headless_desktop.cpp)
