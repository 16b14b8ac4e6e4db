target_sources(qplatform PRIVATE
  winsock/socket_api.cpp
  winsock/bsd_sockets.cpp)
