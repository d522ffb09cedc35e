# The longest tests, with their seconds in the sanitized build: ctest starts the costliest first,
# so on a machine of few cores they run beside the short ones instead of making a tail after them.
# A fresh tree has no measured times of its own. Names no longer found are passed over.
foreach(entry
    EachLevel/GameAppWalkthroughLevel.IsPlayedThroughAndItsRecordingReplaysFrameForFrame/TheQuayatDawn=80
    EachLevel/GameAppWalkthroughLevel.IsPlayedThroughAndItsRecordingReplaysFrameForFrame/TheOldTown=66
    EachLevel/GameAppWalkthroughLevel.LeftInTheMiddleContinuesInANewProcessToItsEnd/TheQuayatDawn=62
    EachLevel/GameAppWalkthroughLevel.LeftInTheMiddleContinuesInANewProcessToItsEnd/TheOldTown=58
    SampleData.TwoGeneratorRunsWriteTheSameFiles=37
    EachLevel/GameAppWalkthroughLevel.LeftInTheMiddleContinuesInANewProcessToItsEnd/Farewell=35
    EachLevel/GameAppWalkthroughLevel.IsPlayedThroughAndItsRecordingReplaysFrameForFrame/Farewell=31
    EachLevel/GameAppWalkthroughLevel.IsPlayedThroughAndItsRecordingReplaysFrameForFrame/QuarryLane=30
    RoutineDigest.EveryBandTwinDrawsTheFrozenPixelsBandByBand=26
    GameAppStartup.TheSequenceOfScreensByLoadingProfileAndExitCodes=26
    SampleMiniGames.ScriptedPlayersEndEachRoomAndTheRecordedRunsReplayAlike=25
    RoutineDigest.EveryRoutineDrawsTheFrozenPixels=23
    SampleMiniGames.ScriptedGunmenWinAndLoseTheShootOutAndTheRecordedRunsReplayAlike=18
    EachLevel/GameAppWalkthroughLevel.LeftInTheMiddleContinuesInANewProcessToItsEnd/QuarryLane=18
    AlchemyGameRoomTest.DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds=14
    Buffer.WritesPastTheLimitAreRefusedWhole=12
    SampleData.EveryShippedFileLoadsThroughItsReader=11
    FormatTwins.EachRoutineWritesThePixelsOfItsTwin=10
    NavRoomControllerTest.DamagedSavesKeepWhatPrecedesTheDamage=9
    FontFuzz.DamagedDescriptorsFailWithMessages=9
    CrashCatcherTest.EveryKindOfFaultOnAnyThreadLeavesItsCrashText=8
    CrashCatcherTest.TheApplicationsHooksAddTextsAndCannotLoseTheReport=8
    GameAppStartup.ANewPlayerNamesThemselvesPlaysAndQuitsThroughTheQuestion=7
    game_rooms.RoomWindow=7
    SampleData.EveryTextIdTheGameReadsIsInTheTextProperties=6
    MusicPlaybackTest.DamagedSongsNeverFault=6
    DDImageBlittersDigestTest.EveryMemberOnEveryLayoutDrawsExactlyAsFrozen=6)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 test)
  list(GET entry 1 seconds)
  set_tests_properties("${test}" PROPERTIES COST ${seconds})
endforeach()
