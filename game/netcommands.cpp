#include "game/netcommands.h"

#include "engine/console.h"
#include "game/client.h"
#include "game/clientnet.h"

namespace {

void cmdConnect(const QString &argument)
{
    // Whatever the argument, a running network connection ends first, and
    // it ends as "disconnect" ends it: the lobby or game the player was in
    // closes (a hosting player stops hosting) instead of staying on screen
    // without its connection, its joiners waiting in it for nobody.
    if (g_clientNet && g_clientNet->connectionState() != ClientNet::NotConnected)
        g_clientNet->disconnectFromServer();
    else if (g_client)
        g_client->stopNetwork();
    const QString host = argument.trimmed();
    if (host.isEmpty()) {
        consolePrint(QStringLiteral("   connect <host> : connect to server"));
        return;
    }
    if (!g_clientNet) {
        consolePrint(QStringLiteral("   network not available"));
        return;
    }
    consolePrint(QStringLiteral("   connecting to ") + host + QStringLiteral("..."));
    g_clientNet->connectToHost(host);
}

void cmdDisconnect(const QString &)
{
    if (g_clientNet)
        g_clientNet->disconnectFromServer();
}

} // namespace

void registerNetworkCommands(Console &console)
{
    console.addCommand(QStringLiteral("connect"), cmdConnect);
    console.addCommand(QStringLiteral("disconnect"), cmdDisconnect);
}
