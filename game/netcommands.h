#pragma once
// The console commands that drive the network client before the lobby
// windows exist: "connect <host>" and "disconnect".

class Console;

void registerNetworkCommands(Console &console);
