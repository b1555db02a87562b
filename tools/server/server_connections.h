// Connections and their threads: the accept thread takes 127.0.0.1 connections, a reader thread
// per connection checks the greeting and turns frames into queued requests for the game thread,
// which answers with replies and notifications built into frames here and queued for the
// connection's writer thread (GameServer::AcceptLoop, ReadLoop, WriteLoop, Post, Reply, Notify,
// NotifyTable).
#pragma once
#include "tools/server/game_server.h"
