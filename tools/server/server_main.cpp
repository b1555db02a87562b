// kwzp_server: the local game server on 127.0.0.1 (see game_server.h for the options).
#include "tools/server/game_server.h"

int main(int argc, char** argv) { return srv::RunServerMain(argc, argv); }
