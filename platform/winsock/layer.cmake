# The sockets core, and its backends in folders beside it (one line each).
target_sources(qplatform PRIVATE
  winsock/socket_api.cpp
  winsock/bsd/bsd_sockets.cpp)
