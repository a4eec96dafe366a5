<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB">
<context>
    <name>App</name>
    <message>
        <source>cannot write to folder %1</source>
        <translation>The folder %1 cannot be written: settings, quests, replays and screenshots will not be kept</translation>
    </message>
</context>
<context>
    <name>Game</name>
    <message>
        <source>survival</source>
        <translation>Survival</translation>
    </message>
    <message>
        <source>dif0</source>
        <translation>Easy</translation>
    </message>
    <message>
        <source>dif1</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>dif2</source>
        <translation>Hard</translation>
    </message>
    <message>
        <source>personname0</source>
        <translation>Mercenary</translation>
    </message>
    <message>
        <source>personname1</source>
        <translation>Piro</translation>
    </message>
    <message>
        <source>personname2</source>
        <translation>Shooter</translation>
    </message>
    <message>
        <source>personname3</source>
        <translation>Shaft</translation>
    </message>
    <message>
        <source>personname4</source>
        <translation>Jady</translation>
    </message>
    <message>
        <source>episode</source>
        <translation>Episode</translation>
    </message>
    <message>
        <source>e1name</source>
        <translation>Outpost</translation>
    </message>
    <message>
        <source>e2name</source>
        <translation>The Mines</translation>
    </message>
    <message>
        <source>e3name</source>
        <translation>Swamps</translation>
    </message>
    <message>
        <source>e4name</source>
        <translation>The City</translation>
    </message>
    <message>
        <source>e5name</source>
        <translation>Hives</translation>
    </message>
    <message>
        <source>e6name</source>
        <translation>The Core</translation>
    </message>
    <message>
        <source>e7name</source>
        <translation>Homecoming</translation>
    </message>
    <message>
        <source>e1m1name</source>
        <translation>Landing</translation>
    </message>
    <message>
        <source>e1m1briefing</source>
        <translation>The outpost has gone silent. Land at the perimeter, find the relay station and report what you see. Expect company.</translation>
    </message>
    <message>
        <source>e1m2name</source>
        <translation>Perimeter</translation>
    </message>
    <message>
        <source>e1m2briefing</source>
        <translation>The perimeter fence is down and the dead walk the yard. Sweep the compound from south to north; boxes along the way hold grenades and aid. It gets darker the further you go.</translation>
    </message>
    <message>
        <source>e1m3name</source>
        <translation>Supply Road</translation>
    </message>
    <message>
        <source>e1m3briefing</source>
        <translation>The supply road to the depot is cut. Push east along it, open the crates you find and keep moving: spiders nest in the northern rocks.</translation>
    </message>
    <message>
        <source>e1m4name</source>
        <translation>Night Caves</translation>
    </message>
    <message>
        <source>e1m4briefing</source>
        <translation>Night has fallen over the caves. Bats hunt in the dark and spiders wait in the tunnels. Find the way through to the far exit.</translation>
    </message>
    <message>
        <source>e1m5name</source>
        <translation>The Square</translation>
    </message>
    <message>
        <source>e1m5briefing</source>
        <translation>The square in front of the barracks is packed with the dead. Clear it, then hold out: something that is not a zombie is coming.</translation>
    </message>
    <message>
        <source>e1m6name</source>
        <translation>Armoury</translation>
    </message>
    <message>
        <source>e1m6briefing</source>
        <translation>The armoury is under siege. Break open the weapons crate and hold the hall until the last spider falls.</translation>
    </message>
    <message>
        <source>e1m7name</source>
        <translation>Generators</translation>
    </message>
    <message>
        <source>e1m7briefing</source>
        <translation>The generators must run until the power is back. Hold the line against spiders and bats, and beware the giant that crawls in from the south.</translation>
    </message>
    <message>
        <source>e1m8name</source>
        <translation>The Gate</translation>
    </message>
    <message>
        <source>e1m8briefing</source>
        <translation>A lightning gate seals the way out. Find the switch, reach the loading yard and get out before the bats arrive.</translation>
    </message>
    <message>
        <source>e1m9name</source>
        <translation>Command Post</translation>
    </message>
    <message>
        <source>e1m9briefing</source>
        <translation>The command post is the last building standing. Clear the area around it; the thing that has been shaking the ground will show itself.</translation>
    </message>
    <message>
        <source>e2m1name</source>
        <translation>Mine Entrance</translation>
    </message>
    <message>
        <source>e2m1briefing</source>
        <translation>The mine entrance is crawling with zombies. Pick up the grenades at the gate and hold out until the lift is free.</translation>
    </message>
    <message>
        <source>e2m2name</source>
        <translation>The Lift Shaft</translation>
    </message>
    <message>
        <source>e2m2briefing</source>
        <translation>A lightning door blocks the shaft. Break the box that holds the key and fight your way down past the bats.</translation>
    </message>
    <message>
        <source>e2m3name</source>
        <translation>Lower Galleries</translation>
    </message>
    <message>
        <source>e2m3briefing</source>
        <translation>Mantises stalk the lower galleries. Clear every tunnel; a weak wall may hide a forgotten store.</translation>
    </message>
    <message>
        <source>e2m4name</source>
        <translation>The Cave</translation>
    </message>
    <message>
        <source>e2m4briefing</source>
        <translation>A flooded cave opens below the galleries. Wave after wave climbs from the water: kill them all.</translation>
    </message>
    <message>
        <source>e2m5name</source>
        <translation>Forest Pit</translation>
    </message>
    <message>
        <source>e2m5briefing</source>
        <translation>The mine&apos;s pit has grown into a forest. Zombies, mantises and spiders wait there, and a farshman that grows stronger as its kin die.</translation>
    </message>
    <message>
        <source>e2m6name</source>
        <translation>Crossroads</translation>
    </message>
    <message>
        <source>e2m6briefing</source>
        <translation>Three tunnels meet at the crossroads. Hold the middle against everything that comes out of them.</translation>
    </message>
    <message>
        <source>e2m7name</source>
        <translation>Gate of the Mines</translation>
    </message>
    <message>
        <source>e2m7briefing</source>
        <translation>The mine&apos;s gate flickers open and shut. Get through it, and face the creature that guards the way out.</translation>
    </message>
    <message>
        <source>e3m1name</source>
        <translation>Marsh Landing</translation>
    </message>
    <message>
        <source>e3m1briefing</source>
        <translation>Land on the edge of the swamps. Aliens come out of the reeds in three waves; reach the door to the causeway.</translation>
    </message>
    <message>
        <source>e3m2name</source>
        <translation>The Causeway</translation>
    </message>
    <message>
        <source>e3m2briefing</source>
        <translation>The causeway is the only dry way in. Hold it against the aliens and the mantises, and look for the hidden store.</translation>
    </message>
    <message>
        <source>e3m3name</source>
        <translation>Sunken Station</translation>
    </message>
    <message>
        <source>e3m3briefing</source>
        <translation>A research station is sinking into the mud. Take the guns from its crates before the door seals again.</translation>
    </message>
    <message>
        <source>e3m4name</source>
        <translation>Reed Maze</translation>
    </message>
    <message>
        <source>e3m4briefing</source>
        <translation>Zombies and spiders wander the reed maze. Find your way to the south bank alive.</translation>
    </message>
    <message>
        <source>e3m5name</source>
        <translation>Spider Bog</translation>
    </message>
    <message>
        <source>e3m5briefing</source>
        <translation>The bog is one great spider nest. Hold out until the nest runs dry and the way south opens.</translation>
    </message>
    <message>
        <source>e3m6name</source>
        <translation>Mantis Hollow</translation>
    </message>
    <message>
        <source>e3m6briefing</source>
        <translation>Mantises grow larger the longer the hollow holds. Kill them all before they are giants.</translation>
    </message>
    <message>
        <source>e4m1name</source>
        <translation>City Limits</translation>
    </message>
    <message>
        <source>e4m1briefing</source>
        <translation>The city lies dead and dark. Clear the outskirts of aliens and zombies and find a way in.</translation>
    </message>
    <message>
        <source>e4m2name</source>
        <translation>Power Station</translation>
    </message>
    <message>
        <source>e4m2briefing</source>
        <translation>Two switches drive the city&apos;s gates. The first one is broken: find the other and get the doors open.</translation>
    </message>
    <message>
        <source>e4m3name</source>
        <translation>Three Doors</translation>
    </message>
    <message>
        <source>e4m3briefing</source>
        <translation>Three lightning doors stand between you and the exit. Open them one by one; a hidden passage may lead somewhere else entirely.</translation>
    </message>
    <message>
        <source>e4m4name</source>
        <translation>Market Street</translation>
    </message>
    <message>
        <source>e4m4briefing</source>
        <translation>The market street is a trap: creatures come from every side. Keep moving and hold until the street falls silent.</translation>
    </message>
    <message>
        <source>e4m5name</source>
        <translation>Breeding Ground</translation>
    </message>
    <message>
        <source>e4m5briefing</source>
        <translation>Two spawners breed zombies in the ruins. Destroy both before the streets fill up.</translation>
    </message>
    <message>
        <source>e4m6name</source>
        <translation>City Hall</translation>
    </message>
    <message>
        <source>e4m6briefing</source>
        <translation>The city hall is held by a brain that commands the dead. Lure it out and kill it.</translation>
    </message>
    <message>
        <source>e4m7name</source>
        <translation>Secret Vault</translation>
    </message>
    <message>
        <source>e4m7briefing</source>
        <translation>A sealed vault under the city. Break the crate of heavy guns and survive what the vault releases.</translation>
    </message>
    <message>
        <source>e5m1name</source>
        <translation>Hive Approach</translation>
    </message>
    <message>
        <source>e5m1briefing</source>
        <translation>Scorps swarm over the approach to the hives. Cross the three lines one by one; each wakes a larger swarm.</translation>
    </message>
    <message>
        <source>e5m2name</source>
        <translation>Outer Hive</translation>
    </message>
    <message>
        <source>e5m2briefing</source>
        <translation>The outer hive is full of scorps and pteros. Kill them all; the walls are thin in places.</translation>
    </message>
    <message>
        <source>e5m3name</source>
        <translation>Nursery</translation>
    </message>
    <message>
        <source>e5m3briefing</source>
        <translation>A spawner feeds the nursery with mantises. Destroy it and clear the chamber.</translation>
    </message>
    <message>
        <source>e5m4name</source>
        <translation>Light Switches</translation>
    </message>
    <message>
        <source>e5m4briefing</source>
        <translation>Three switches light the way through the hive, while pteros dive from above. Take them in turn and kill the spawner that blocks the door.</translation>
    </message>
    <message>
        <source>e5m5name</source>
        <translation>Tunnels</translation>
    </message>
    <message>
        <source>e5m5briefing</source>
        <translation>Scorps and pteros fill the tunnels. A worn wall hides a side passage.</translation>
    </message>
    <message>
        <source>e5m6name</source>
        <translation>Deep Hive</translation>
    </message>
    <message>
        <source>e5m6briefing</source>
        <translation>The deep hive holds two spawners and a hidden chamber. Destroy them and break through.</translation>
    </message>
    <message>
        <source>e5m7name</source>
        <translation>Brood Chamber</translation>
    </message>
    <message>
        <source>e5m7briefing</source>
        <translation>A spawner breeds spiders in the brood chamber. Destroy it and everything it made.</translation>
    </message>
    <message>
        <source>e5m8name</source>
        <translation>Queen&apos;s Path</translation>
    </message>
    <message>
        <source>e5m8briefing</source>
        <translation>Scorps and spiders guard the way to the queen. Two spawners keep them coming: silence them.</translation>
    </message>
    <message>
        <source>e5m9name</source>
        <translation>Hive Heart</translation>
    </message>
    <message>
        <source>e5m9briefing</source>
        <translation>The heart of the hive. There is no counting them: hold out until the way out opens.</translation>
    </message>
    <message>
        <source>e5m10name</source>
        <translation>Hidden Cache</translation>
    </message>
    <message>
        <source>e5m10briefing</source>
        <translation>A hidden cache deep in the hive, stocked with guns and guarded by all it attracts. Take what you can carry and survive.</translation>
    </message>
    <message>
        <source>e6m1name</source>
        <translation>Core Gates</translation>
    </message>
    <message>
        <source>e6m1briefing</source>
        <translation>The core&apos;s gates are guarded by lightworms, spiders and scorps. Break through and find the store behind the broken wall.</translation>
    </message>
    <message>
        <source>e6m2name</source>
        <translation>Cooling Halls</translation>
    </message>
    <message>
        <source>e6m2briefing</source>
        <translation>Step into the cooling halls and they wake: spiders from the north-west, lightworms from the south-east. Clear them all.</translation>
    </message>
    <message>
        <source>e6m3name</source>
        <translation>The Reactor</translation>
    </message>
    <message>
        <source>e6m3briefing</source>
        <translation>A giant bug guards the reactor. Take the supplies at the centre and bring it down.</translation>
    </message>
    <message>
        <source>e7m1name</source>
        <translation>The Way Back</translation>
    </message>
    <message>
        <source>e7m1briefing</source>
        <translation>The way home starts here. Lightworms and scorps come from the south-west: clear them and move on.</translation>
    </message>
    <message>
        <source>e7m2name</source>
        <translation>Spawning Fields</translation>
    </message>
    <message>
        <source>e7m2briefing</source>
        <translation>A spawner breeds scorps on the fields. Destroy it while lightworms and pteros close in.</translation>
    </message>
    <message>
        <source>e7m3name</source>
        <translation>Scorp Valley</translation>
    </message>
    <message>
        <source>e7m3briefing</source>
        <translation>The valley swarms with scorps, bigger as the swarm thins. Hold until the last of them is gone.</translation>
    </message>
    <message>
        <source>e7m4name</source>
        <translation>Three Spawners</translation>
    </message>
    <message>
        <source>e7m4briefing</source>
        <translation>Kill the first spawner and two more rise in its place. Destroy all three.</translation>
    </message>
    <message>
        <source>e7m5name</source>
        <translation>Colour of Madness</translation>
    </message>
    <message>
        <source>e7m5briefing</source>
        <translation>The sky changes colour and the creatures never stop. Survive the long night and clear the field.</translation>
    </message>
    <message>
        <source>e7m6name</source>
        <translation>Homecoming</translation>
    </message>
    <message>
        <source>e7m6briefing</source>
        <translation>The gecko queen stands between you and home. Everything the planet has left comes with her. Kill her and it is over.</translation>
    </message>
    <message>
        <source>notes eazy</source>
        <translation>The campaign is won on Easy. Play it again on Normal: harder creatures, more of them.</translation>
    </message>
    <message>
        <source>notes medium</source>
        <translation>The campaign is won on Normal. Hard is open now, and more experience with it.</translation>
    </message>
    <message>
        <source>notes hard</source>
        <translation>The campaign is won on Hard. Jady is yours to lead now.</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Level</translation>
    </message>
    <message>
        <source>Experience</source>
        <translation>Experience</translation>
    </message>
    <message>
        <source>Perk</source>
        <translation>Perk</translation>
    </message>
    <message>
        <source>perkfire</source>
        <translation>Fire</translation>
    </message>
    <message>
        <source>perkfiredes</source>
        <translation>Your bullets set creatures on fire. Cannot be joined with poison or freeze.</translation>
    </message>
    <message>
        <source>perkpoison</source>
        <translation>Poison</translation>
    </message>
    <message>
        <source>perkpoisondes</source>
        <translation>Your bullets poison creatures: they keep losing health. Cannot be joined with fire or freeze.</translation>
    </message>
    <message>
        <source>perkfreeze</source>
        <translation>Freeze</translation>
    </message>
    <message>
        <source>perkfreezedes</source>
        <translation>Your bullets chill creatures and slow them down. Cannot be joined with fire or poison.</translation>
    </message>
    <message>
        <source>perkadrenalin</source>
        <translation>Adrenalin</translation>
    </message>
    <message>
        <source>perkadrenalindes1</source>
        <translation>A burst of adrenalin for 5 seconds: you move and fire faster.</translation>
    </message>
    <message>
        <source>perkadrenalindes2</source>
        <translation>Adrenalin lasts 6 seconds.</translation>
    </message>
    <message>
        <source>perkadrenalindes3</source>
        <translation>Adrenalin lasts 7 seconds.</translation>
    </message>
    <message>
        <source>perkadrenalindes4</source>
        <translation>Adrenalin lasts 8 seconds.</translation>
    </message>
    <message>
        <source>perkadrenalindes5</source>
        <translation>Adrenalin lasts 9 seconds.</translation>
    </message>
    <message>
        <source>perkregeneration</source>
        <translation>Regeneration</translation>
    </message>
    <message>
        <source>perkregenerationdes</source>
        <translation>Your wounds slowly heal by themselves.</translation>
    </message>
    <message>
        <source>perkhealth</source>
        <translation>Health</translation>
    </message>
    <message>
        <source>perkhealthdes</source>
        <translation>More health to start with and to heal up to.</translation>
    </message>
    <message>
        <source>perkfirerate</source>
        <translation>Fire rate</translation>
    </message>
    <message>
        <source>perkfireratedes</source>
        <translation>Every gun fires faster: 10% a level.</translation>
    </message>
    <message>
        <source>perkreload</source>
        <translation>Fast reload</translation>
    </message>
    <message>
        <source>perkreloaddes</source>
        <translation>Every gun reloads faster: 10% a level.</translation>
    </message>
    <message>
        <source>perksharpness</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>perksharpnessdes</source>
        <translation>Sharper eyes and steadier hands: your shots strike truer.</translation>
    </message>
    <message>
        <source>perkbonussave</source>
        <translation>Bonus saver</translation>
    </message>
    <message>
        <source>perkbonussavedes</source>
        <translation>Pick-ups like shields and invisibility last longer.</translation>
    </message>
    <message>
        <source>perkempathy</source>
        <translation>Empathy</translation>
    </message>
    <message>
        <source>perkempathydes</source>
        <translation>You share the damage your team mates take, sparing them. Only with more than one player.</translation>
    </message>
    <message>
        <source>perkspeed</source>
        <translation>Speed</translation>
    </message>
    <message>
        <source>perkspeeddes</source>
        <translation>You run faster.</translation>
    </message>
    <message>
        <source>perkstrength</source>
        <translation>Strength</translation>
    </message>
    <message>
        <source>perkstrengthdes</source>
        <translation>You carry more ammunition and grenades and are harder to push around.</translation>
    </message>
    <message>
        <source>perknightvision</source>
        <translation>Night vision</translation>
    </message>
    <message>
        <source>perknightvisiondes</source>
        <translation>Your light pulses wider now and then, showing more of the dark.</translation>
    </message>
    <message>
        <source>perktelekinetic</source>
        <translation>Telekinesis</translation>
    </message>
    <message>
        <source>perktelekineticdes</source>
        <translation>Aim at a pick-up for a moment and it is yours, however far it lies.</translation>
    </message>
    <message>
        <source>survivalbriefing</source>
        <translation>No way out and no end to them. Hold your ground as long as you can: every wave is larger than the last.</translation>
    </message>
</context>
<context>
    <name>Client</name>
    <message>
        <source>victory</source>
        <translation>Victory</translation>
    </message>
    <message>
        <source>lost player %1</source>
        <translation>Lost player %1</translation>
    </message>
    <message>
        <source>lost connection</source>
        <translation>Connection lost</translation>
    </message>
    <message>
        <source>cannot create folder for quest</source>
        <translation>Cannot create a folder for the quest</translation>
    </message>
    <message>
        <source>cannot save quest to '%1'</source>
        <translation>Cannot save the quest to '%1'</translation>
    </message>
    <message>
        <source>cannot save replay to '%1'</source>
        <translation>Cannot save the replay to '%1'</translation>
    </message>
    <message>
        <source>cannot create game server</source>
        <translation>Cannot start the game server</translation>
    </message>
    <message>
        <source>special</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>adrenalin</source>
        <translation>Adrenalin</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>frags</source>
        <translation>Frags</translation>
    </message>
    <message>
        <source>defeat</source>
        <translation>Defeat</translation>
    </message>
    <message>
        <source>picked up a weapon</source>
        <translation>New weapon</translation>
    </message>
    <message>
        <source>picked up a grenade</source>
        <translation>Grenade</translation>
    </message>
    <message>
        <source>picked up ammunition</source>
        <translation>Ammunition</translation>
    </message>
    <message>
        <source>picked up first aid</source>
        <translation>First aid</translation>
    </message>
    <message>
        <source>picked up a stimpack</source>
        <translation>Stimpack</translation>
    </message>
    <message>
        <source>picked up invisibility</source>
        <translation>Invisibility</translation>
    </message>
    <message>
        <source>picked up a detector</source>
        <translation>Detector</translation>
    </message>
    <message>
        <source>picked up a shield</source>
        <translation>Shield</translation>
    </message>
    <message>
        <source>picked up slow motion</source>
        <translation>Slow motion</translation>
    </message>
</context>
<context>
    <name>GMessageBox</name>
    <message>
        <source>yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>new game</source>
        <translation>New game</translation>
    </message>
    <message>
        <source>survival</source>
        <translation>Survival</translation>
    </message>
    <message>
        <source>continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>replays</source>
        <translation>Replays</translation>
    </message>
    <message>
        <source>credits</source>
        <translation>Credits</translation>
    </message>
    <message>
        <source>quit</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>LoadingWindow</name>
    <message>
        <source>loading</source>
        <translation>Loading...</translation>
    </message>
    <message>
        <source>press to play</source>
        <translation>Press to play</translation>
    </message>
    <message>
        <source>waiting for other players</source>
        <translation>Waiting for other players</translation>
    </message>
    <message>
        <source>main menu</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <source>back to main menu</source>
        <translation>Back to the main menu</translation>
    </message>
    <message>
        <source>cannot load map</source>
        <translation>Cannot load the map</translation>
    </message>
</context>
<context>
    <name>MovieWindow</name>
    <message>
        <source>intro</source>
        <translation>Year 2214. The colony of Peltorin was the farthest light of the frontier, a mining outpost on a world that nobody wanted. For eleven years the ore ships came and went, and the only danger was the cold.

Then the deep shafts broke into the caverns below, and something came up.

The last message from the outpost was eight words long. Command did not send an army. It sent the five soldiers it had closest: a mercenary who fights for pay, a pyromaniac nobody else would take, a marksman, a demolitions expert and one nobody talks about.

Their orders were simple: go down, find out what happened, and bring back anyone still alive.

Nobody expected them to come back.</translation>
    </message>
</context>
<context>
    <name>CreditsWindow</name>
    <message>
        <source>credits</source>
        <translation>Credits</translation>
    </message>
    <message>
        <source>director</source>
        <translation>Director</translation>
    </message>
    <message>
        <source>director_name_1</source>
        <translation>Arne Virtanen</translation>
    </message>
    <message>
        <source>project manager</source>
        <translation>Project manager</translation>
    </message>
    <message>
        <source>manager_name_1</source>
        <translation>Lena Marsh</translation>
    </message>
    <message>
        <source>game design</source>
        <translation>Game design</translation>
    </message>
    <message>
        <source>design_name_1</source>
        <translation>Tomas Kell</translation>
    </message>
    <message>
        <source>design_name_2</source>
        <translation>Ivo Brandt</translation>
    </message>
    <message>
        <source>editor</source>
        <translation>Level editor</translation>
    </message>
    <message>
        <source>editor_name_1</source>
        <translation>Mira Solheim</translation>
    </message>
    <message>
        <source>sys admin</source>
        <translation>System administrator</translation>
    </message>
    <message>
        <source>admin_name_1</source>
        <translation>Pavel Orlov</translation>
    </message>
    <message>
        <source>programer</source>
        <translation>Programmer</translation>
    </message>
    <message>
        <source>programer_name_1</source>
        <translation>Jari Halvorsen</translation>
    </message>
    <message>
        <source>graphics</source>
        <translation>Graphics</translation>
    </message>
    <message>
        <source>graphics_name_1</source>
        <translation>Oona Lind</translation>
    </message>
    <message>
        <source>graphics_name_2</source>
        <translation>Karl Weiss</translation>
    </message>
    <message>
        <source>graphics_name_3</source>
        <translation>Sasha Petrenko</translation>
    </message>
    <message>
        <source>graphics_name_4</source>
        <translation>Eino Rask</translation>
    </message>
    <message>
        <source>graphics_name_5</source>
        <translation>Nadia Kuusi</translation>
    </message>
    <message>
        <source>sound</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>sound_name_1</source>
        <translation>Viktor Saar</translation>
    </message>
    <message>
        <source>compositor</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>compositor_name_1</source>
        <translation>Elsa Norden</translation>
    </message>
    <message>
        <source>pr-manager</source>
        <translation>PR manager</translation>
    </message>
    <message>
        <source>pr_name_1</source>
        <translation>Dana Wolff</translation>
    </message>
    <message>
        <source>testing</source>
        <translation>Testing</translation>
    </message>
    <message>
        <source>testing_name_1</source>
        <translation>Rolf Eklund</translation>
    </message>
    <message>
        <source>testing_name_2</source>
        <translation>Ilse Varga</translation>
    </message>
    <message>
        <source>testing_name_3</source>
        <translation>Otto Lehti</translation>
    </message>
    <message>
        <source>testing_name_4</source>
        <translation>Maren Holt</translation>
    </message>
    <message>
        <source>testing_name_5</source>
        <translation>Timo Aalto</translation>
    </message>
    <message>
        <source>special</source>
        <translation>Special thanks</translation>
    </message>
    <message>
        <source>special_name_1</source>
        <translation>Everyone who played the betas</translation>
    </message>
    <message>
        <source>special_name_2</source>
        <translation>Our families</translation>
    </message>
    <message>
        <source>makers_1</source>
        <translation>Made by Halvorn Studio</translation>
    </message>
    <message>
        <source>makers_2</source>
        <translation>Published by Peltorin Interactive</translation>
    </message>
    <message>
        <source>registered</source>
        <translation>Peltorin is a trademark of Peltorin Interactive</translation>
    </message>
    <message>
        <source>producer</source>
        <translation>Producer</translation>
    </message>
    <message>
        <source>producer_name_1</source>
        <translation>Henrik Aspen</translation>
    </message>
    <message>
        <source>unable to open url</source>
        <translation>Unable to open the web address</translation>
    </message>
</context>
<context>
    <name>NewQuestWindow</name>
    <message>
        <source>start new game</source>
        <translation>Start a new game</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>players</source>
        <translation>Players</translation>
    </message>
    <message>
        <source>difficult</source>
        <translation>Difficulty</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>singleplayer</source>
        <translation>Single player</translation>
    </message>
    <message>
        <source>multiplayer for %1 players</source>
        <translation>Multiplayer for %1 players</translation>
    </message>
    <message>
        <source>state your name here</source>
        <translation>State your name here</translation>
    </message>
    <message>
        <source>quest difficult</source>
        <translation>How hard the quest is</translation>
    </message>
    <message>
        <source>create quest</source>
        <translation>Create the quest</translation>
    </message>
    <message>
        <source>cancel creating</source>
        <translation>Cancel creating</translation>
    </message>
    <message>
        <source>fill your name before proceed</source>
        <translation>Fill in your name before you proceed</translation>
    </message>
</context>
<context>
    <name>SingleWindow</name>
    <message>
        <source>select person</source>
        <translation>Select your soldier</translation>
    </message>
    <message>
        <source>select %1</source>
        <translation>Select %1</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>cancel creating</source>
        <translation>Cancel creating</translation>
    </message>
</context>
<context>
    <name>ContinueWindow</name>
    <message>
        <source>games</source>
        <translation>Saved quests</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Unnamed yet</source>
        <translation>Unnamed yet</translation>
    </message>
    <message>
        <source>singleplayer - %1 - %2</source>
        <translation>Single player - %1 - %2</translation>
    </message>
    <message>
        <source>multiplayer - %1 - %2</source>
        <translation>Multiplayer - %1 - %2</translation>
    </message>
    <message>
        <source>%1 players</source>
        <translation>%1 players</translation>
    </message>
    <message>
        <source>remove game</source>
        <translation>Remove this quest</translation>
    </message>
    <message>
        <source>no quests found</source>
        <translation>No quests found</translation>
    </message>
    <message>
        <source>cannot load quest from '%1'</source>
        <translation>Cannot load the quest from '%1'</translation>
    </message>
    <message>
        <source>are you sure want to remove quest from '%1'?</source>
        <translation>Are you sure you want to remove the quest in '%1'?</translation>
    </message>
</context>
<context>
    <name>QuestWindow</name>
    <message>
        <source>main menu</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <source>secret mission</source>
        <translation>Secret mission</translation>
    </message>
    <message>
        <source>mission %1</source>
        <translation>Mission %1</translation>
    </message>
    <message>
        <source>Unnamed yet</source>
        <translation>Unnamed yet</translation>
    </message>
</context>
<context>
    <name>OptionsWidget</name>
    <message>
        <source>options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>game</source>
        <translation>Game</translation>
    </message>
    <message>
        <source>video</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>audio</source>
        <translation>Audio</translation>
    </message>
    <message>
        <source>controls</source>
        <translation>Controls</translation>
    </message>
    <message>
        <source>blood level</source>
        <translation>Blood</translation>
    </message>
    <message>
        <source>effects level</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>autoswitch weapons</source>
        <translation>Switch to new weapons</translation>
    </message>
    <message>
        <source>play movie</source>
        <translation>Play the intro</translation>
    </message>
    <message>
        <source>latency</source>
        <translation>Latency</translation>
    </message>
    <message>
        <source>level </source>
        <translation>Level</translation>
    </message>
    <message>
        <source> disabled</source>
        <translation> disabled</translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation>%1 ms</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>once</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>resolution</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>master</source>
        <translation>Master volume</translation>
    </message>
    <message>
        <source>music</source>
        <translation>Music</translation>
    </message>
    <message>
        <source>effects</source>
        <translation>Effects</translation>
    </message>
    <message>
        <source>custom music</source>
        <translation>Custom music</translation>
    </message>
    <message>
        <source>play custom music random</source>
        <translation>Shuffle custom music</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Action</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>defaults</source>
        <translation>Defaults</translation>
    </message>
    <message>
        <source>move</source>
        <translation>Movement</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Forward</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Fire</source>
        <translation>Fire</translation>
    </message>
    <message>
        <source>Grenade</source>
        <translation>Grenade</translation>
    </message>
    <message>
        <source>Flashlight</source>
        <translation>Flashlight</translation>
    </message>
    <message>
        <source>Special</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>Adrenalin</source>
        <translation>Adrenalin</translation>
    </message>
    <message>
        <source>Previouse weapon</source>
        <translation>Previous weapon</translation>
    </message>
    <message>
        <source>Next weapon</source>
        <translation>Next weapon</translation>
    </message>
    <message>
        <source>Weapon 1</source>
        <translation>Weapon 1</translation>
    </message>
    <message>
        <source>Weapon 2</source>
        <translation>Weapon 2</translation>
    </message>
    <message>
        <source>Weapon 3</source>
        <translation>Weapon 3</translation>
    </message>
    <message>
        <source>Weapon 4</source>
        <translation>Weapon 4</translation>
    </message>
    <message>
        <source>miscellaneous</source>
        <translation>Miscellaneous</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Screenshot</source>
        <translation>Screenshot</translation>
    </message>
</context>
<context>
    <name>KeyBindWindow</name>
    <message>
        <source>press new key for command:</source>
        <translation>Press a new key for:</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ClientsWindow</name>
    <message>
        <source>ready</source>
        <translation>Ready</translation>
    </message>
</context>
<context>
    <name>ConnectWindow</name>
    <message>
        <source>connect to game</source>
        <translation>Connect to a game</translation>
    </message>
    <message>
        <source>enter as</source>
        <translation>Enter as</translation>
    </message>
    <message>
        <source>host</source>
        <translation>Host</translation>
    </message>
    <message>
        <source>connect</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>host address</source>
        <translation>Name or address of the host</translation>
    </message>
    <message>
        <source>cancel connecting</source>
        <translation>Stop connecting</translation>
    </message>
    <message>
        <source>enter your name</source>
        <translation>Enter your name</translation>
    </message>
    <message>
        <source>enter host name</source>
        <translation>Enter the host's name</translation>
    </message>
    <message>
        <source>connecting to </source>
        <translation>Connecting to </translation>
    </message>
    <message>
        <source>host found</source>
        <translation>Host found</translation>
    </message>
    <message>
        <source>host not found</source>
        <translation>Host not found</translation>
    </message>
    <message>
        <source>game not found</source>
        <translation>No game found there</translation>
    </message>
    <message>
        <source>initializing</source>
        <translation>Joining the game...</translation>
    </message>
    <message>
        <source>lost connection</source>
        <translation>Connection lost</translation>
    </message>
</context>
<context>
    <name>EndWindow</name>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>GameWindows</name>
    <message>
        <source>suicide</source>
        <translation>Suicide</translation>
    </message>
    <message>
        <source>quit game</source>
        <translation>Quit game</translation>
    </message>
    <message>
        <source>send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>exit to windows?</source>
        <translation>Quit the game and close the program?</translation>
    </message>
    <message>
        <source>play</source>
        <translation>Play</translation>
    </message>
</context>
<context>
    <name>MultiWindow</name>
    <message>
        <source>troopers</source>
        <translation>Troopers</translation>
    </message>
    <message>
        <source>trooper</source>
        <translation>Trooper</translation>
    </message>
    <message>
        <source>player</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>send</source>
        <translation>Send</translation>
    </message>
    <message>
        <source>ready</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>shared experience</source>
        <translation>Shared experience</translation>
    </message>
    <message>
        <source>no</source>
        <translation>No</translation>
    </message>
    <message>
        <source>person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>color</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>not ready</source>
        <translation>Not ready</translation>
    </message>
</context>
<context>
    <name>PersonWindow</name>
    <message>
        <source>exp</source>
        <translation>Exp</translation>
    </message>
    <message>
        <source>perk points</source>
        <translation>Points</translation>
    </message>
</context>
<context>
    <name>ReplayWidget</name>
    <message>
        <source>replays</source>
        <translation>Replays</translation>
    </message>
    <message>
        <source>quests</source>
        <translation>Quests</translation>
    </message>
    <message>
        <source>else</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>benchmark</source>
        <translation>Benchmark</translation>
    </message>
    <message>
        <source>skip pauses</source>
        <translation>Skip pauses</translation>
    </message>
    <message>
        <source>Unnamed yet</source>
        <translation>Unnamed yet</translation>
    </message>
    <message>
        <source>error: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>replay file not found</source>
        <translation>the replay file is no longer there</translation>
    </message>
</context>
<context>
    <name>SaveReplayWindow</name>
    <message>
        <source>save replay to</source>
        <translation>Save replay as</translation>
    </message>
    <message>
        <source>save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>file %1.zvr exists, owerwrite?</source>
        <translation>File %1.zvr exists. Overwrite it?</translation>
    </message>
    <message>
        <source>cannot save to file %1.zvr</source>
        <translation>Cannot save to file %1.zvr</translation>
    </message>
</context>
<context>
    <name>StatsWindow</name>
    <message>
        <source>lost player %1</source>
        <translation>Lost player %1</translation>
    </message>
    <message>
        <source>name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>person</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>exp</source>
        <translation>Exp.</translation>
    </message>
    <message>
        <source>dg1</source>
        <translation>Damage</translation>
    </message>
    <message>
        <source>dg2</source>
        <translation>dealt</translation>
    </message>
    <message>
        <source>dr1</source>
        <translation>Damage</translation>
    </message>
    <message>
        <source>dr2</source>
        <translation>taken</translation>
    </message>
    <message>
        <source>frags</source>
        <translation>Frags</translation>
    </message>
    <message>
        <source>time</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>replay</source>
        <translation>Replay</translation>
    </message>
    <message>
        <source>continue</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>back to menu</source>
        <translation>Main menu</translation>
    </message>
    <message>
        <source>replay mission</source>
        <translation>Play it again</translation>
    </message>
    <message>
        <source>save game replay to file</source>
        <translation>Save the replay</translation>
    </message>
    <message>
        <source>continue quest</source>
        <translation>Next mission</translation>
    </message>
    <message>
        <source>save replay</source>
        <translation>Save replay</translation>
    </message>
    <message>
        <source>not after a replay</source>
        <translation>Not after a replay</translation>
    </message>
    <message>
        <source>win the mission first</source>
        <translation>Win the mission first</translation>
    </message>
    <message>
        <source>the mission is won</source>
        <translation>The mission is won</translation>
    </message>
    <message>
        <source>a player has left</source>
        <translation>A player has left</translation>
    </message>
    <message>
        <source>waiting for the others</source>
        <translation>Waiting for the others</translation>
    </message>
    <message>
        <source>replay saved</source>
        <translation>Replay saved</translation>
    </message>
    <message>
        <source>the connection is lost</source>
        <translation>The connection is lost</translation>
    </message>
    <message>
        <source>no replay was recorded</source>
        <translation>No replay was recorded</translation>
    </message>
    <message>
        <source>victory</source>
        <translation>Victory</translation>
    </message>
    <message>
        <source>defeat</source>
        <translation>Defeat</translation>
    </message>
</context>
<context>
    <name>WaitWindow</name>
    <message>
        <source>disconnect</source>
        <translation>Disconnect</translation>
    </message>
</context>
<context>
    <name>E1M1</name>
    <message>
        <source>angry</source>
        <translation>They are angry tonight. Stay close to each other.</translation>
    </message>
    <message>
        <source>zombie</source>
        <translation>Zombies! They come from the east.</translation>
    </message>
    <message>
        <source>grenade</source>
        <translation>One of them carried grenades. Take them!</translation>
    </message>
    <message>
        <source>grenadetaken</source>
        <translation>Grenades taken. Now the rest of them wake up.</translation>
    </message>
</context>
<context>
    <name>E1M4</name>
    <message>
        <source>night</source>
        <translation>Night falls. Keep your lights on the dark corners.</translation>
    </message>
    <message>
        <source>caves</source>
        <translation>The caves in the east are full of spiders.</translation>
    </message>
    <message>
        <source>nothing</source>
        <translation>Nothing here... for now.</translation>
    </message>
    <message>
        <source>sudden</source>
        <translation>Suddenly the cave comes alive!</translation>
    </message>
</context>
<context>
    <name>E1M5</name>
    <message>
        <source>looksclear</source>
        <translation>Looks clear. Something big is coming, though.</translation>
    </message>
</context>
<context>
    <name>E1M6</name>
    <message>
        <source>weapon</source>
        <translation>A new weapon! Take it before the spiders do.</translation>
    </message>
</context>
<context>
    <name>E1M7</name>
    <message>
        <source>generators</source>
        <translation>The generators hum. Hold the line until they are done.</translation>
    </message>
</context>
<context>
    <name>E1M8</name>
    <message>
        <source>gate</source>
        <translation>The gate is shut. Find the switch to open it.</translation>
    </message>
    <message>
        <source>escape</source>
        <translation>Now get out of here!</translation>
    </message>
    <message>
        <source>bats</source>
        <translation>Bats! Watch the sky.</translation>
    </message>
</context>
<context>
    <name>E1M9</name>
    <message>
        <source>needclear</source>
        <translation>Clear the area before they swarm us.</translation>
    </message>
    <message>
        <source>boss</source>
        <translation>The ground trembles. Something huge is coming.</translation>
    </message>
    <message>
        <source>bossdead</source>
        <translation>The beast is dead. Get to the exit!</translation>
    </message>
</context>
<context>
    <name>GameWindows</name>
    <message>
        <source>next</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>screenshot</source>
        <translation>Screenshot</translation>
    </message>
</context>
<context>
    <name>Client</name>
    <message>
        <source>not a replay</source>
        <translation>not a replay</translation>
    </message>
    <message>
        <source>incorrect replay version</source>
        <translation>incorrect replay version</translation>
    </message>
    <message>
        <source>replay corrupted</source>
        <translation>replay corrupted</translation>
    </message>
    <message>
        <source>replay map not loaded</source>
        <translation>the replay's map cannot be loaded</translation>
    </message>
    <message>
        <source>waiting for player: %1</source>
        <translation>Waiting for player: %1</translation>
    </message>
</context>
<context>
    <name>E2M1</name>
    <message>
        <source>fucking</source>
        <translation>Damn it, the swamp is crawling with them!</translation>
    </message>
    <message>
        <source>everywhere</source>
        <translation>They are everywhere! Hold on until the way out is clear.</translation>
    </message>
    <message>
        <source>grenadefound</source>
        <translation>Grenades! Someone left a stash here.</translation>
    </message>
</context>
<context>
    <name>E2M2</name>
    <message>
        <source>grenades</source>
        <translation>There are grenades by the rocks.</translation>
    </message>
</context>
<context>
    <name>E2M4</name>
    <message>
        <source>cave</source>
        <translation>A cave. Whatever lives in there is awake now.</translation>
    </message>
</context>
<context>
    <name>E2M5</name>
    <message>
        <source>forrest</source>
        <translation>This forest is too quiet. Keep your eyes open.</translation>
    </message>
    <message>
        <source>farshman</source>
        <translation>Something big is coming from the north!</translation>
    </message>
</context>
<context>
    <name>E3M1</name>
    <message>
        <source>inside</source>
        <translation>The exit is walled in. The door will open in time; stay alive until then.</translation>
    </message>
</context>
<context>
    <name>E3M6</name>
    <message>
        <source>grenades</source>
        <translation>Grenades, just where we need them.</translation>
    </message>
    <message>
        <source>fuuuuh</source>
        <translation>Phew. That was the last of them.</translation>
    </message>
</context>
<context>
    <name>E4M2</name>
    <message>
        <source>brokenswitch</source>
        <translation>The switch is broken. There must be another one.</translation>
    </message>
</context>
<context>
    <name>E4M6</name>
    <message>
        <source>boss</source>
        <translation>Here it comes. Aim for the head!</translation>
    </message>
</context>
<context>
    <name>E5M4</name>
    <message>
        <source>light</source>
        <translation>The switches light up one after another. Follow the lights.</translation>
    </message>
</context>
<context>
    <name>E7M1</name>
    <message>
        <source>fresh</source>
        <translation>Fresh tracks everywhere. They know we are here.</translation>
    </message>
</context>
<context>
    <name>E7M2</name>
    <message>
        <source>monsters</source>
        <translation>Monsters! Destroy the thing that breeds them.</translation>
    </message>
</context>
</TS>
