#pragma once
// The game's fixed texts: the image its classes live in, log messages, ids
// and keys. Every game class and the content builder read them from here.
#include <cstdint>

namespace GameLiterals
{
// The image of the game's managed classes.
inline constexpr const char* kImage = "Assembly-CSharp.dll";

// Tween library messages; each is followed by the text of the tween or
// property it is about.
inline constexpr const char* kTweenInvalid = "Tween not added, it is not valid: ";
inline constexpr const char* kTweenAlreadyAdded = "Tween not added, it is already registered: ";
inline constexpr const char* kTweenDuplicateRejected = "Tween not added, a running tween animates the same property: ";
inline constexpr const char* kTweenInvalidAfterDuplicates = "Tween not added, it is no longer valid after removing duplicate properties: ";
inline constexpr const char* kTweenTargetGone = "Tween target is gone; the tween is removed";
inline constexpr const char* kTweenPropertyInvalidTarget = "Tween property does not fit the target: ";
inline constexpr const char* kTweenPropertyDuplicate = "Tween property already present: ";
inline constexpr const char* kTweenGroupEndlessEntry = "An endless tween cannot join a tween group";

// The shader colour-property names a material colour property animates: a
// fixed prefix and the selector's name. The interface tint is value 4.
inline constexpr const char* kMaterialColorPrefix = "_";
inline constexpr const char* kMaterialColorNames[5] = {"Color", "SpecColor", "Emission", "ReflectColor", "TintColor"};

// Interface widgets. The shadow child of a shadowed label; the whole-number
// format of every number the interface shows and the score banner's points
// line; the method a button's touch move schedules for the next frame; the
// method a sliding panel runs one frame after it was switched on by others,
// and the one its hide schedules; the notice queue's next step;
// the default clips of a real-time animation.
inline constexpr const char* kShadowObjectName = "Shadow";
inline constexpr const char* kWholeNumberFormat = "0";
inline constexpr const char* kPointsFormat = "+{0:0}";
inline constexpr const char* kButtonMoveFollowUp = "OnMoveFollowUp";
inline constexpr const char* kPanelDeferredAction = "ApplyStartMode";
inline constexpr const char* kPanelDeactivate = "Deactivate";
inline constexpr const char* kNoticeNext = "Next";
inline constexpr const char* kShowClipName = "Show";
inline constexpr const char* kHideClipName = "Hide";

// Contact geometry: a moving body whose centre sits on a segment end has no
// direction towards it.
inline constexpr const char* kContactBodyOnPoint = "Contact test skipped: the body's centre lies on a segment end point";

// Object pool messages. A despawned child of an inactive parent stays where
// it is: the warning is joined from these, the object's and the parent's name.
inline constexpr const char* kPoolChildOfInactiveA = "Object pool: \"";
inline constexpr const char* kPoolChildOfInactiveB = "\" is despawned under its inactive parent \"";
inline constexpr const char* kPoolChildOfInactiveC = "\" and stays attached to it";
// A redirection of a key the pool has never served: fixed text, key name,
// fixed text, prefab name.
inline constexpr const char* kPoolNoPoolForKeyA = "Object pool: no pool for \"";
inline constexpr const char* kPoolNoPoolForKeyB = "\" to redirect to \"";
// The message sent to an instance as it is despawned.
inline constexpr const char* kPoolDespawnMessage = "OnDespawn";

// The slope world. A slope or placer taking an occupied registry slot logs
// the message followed by the slot number.
inline constexpr const char* kSlopeSlotTaken = "Slope: registry slot already taken by a live slope, replacing it: slot ";
inline constexpr const char* kPlacerSlotTaken = "Slope object placer: registry slot already taken by a live placer, replacing it: slot ";
// A template with a prop rule or a reserved range starting a segment while
// there is no main placer: logged once, the placement is skipped.
inline constexpr const char* kSlopeNoMainPlacer = "Slope: no main placer; segment props and reserved ranges are skipped";
// The id of a new terrain template.
inline constexpr const char* kSlopeTemplateDefaultId = "Default";
// The objects of a terrain chunk: the surface and its edge strip.
inline constexpr const char* kSlopeChunkName = "SlopeChunk";
inline constexpr const char* kSlopeChunkEdgeName = "SlopeChunkEdge";
// The suffix of a placer's container object.
inline constexpr const char* kPlacerContainerSuffix = " (placed)";
// The four strips of a slope section.
inline constexpr const char* kSectionFaceStripName = "SectionFace";
inline constexpr const char* kSectionRimStripName = "SectionRim";
inline constexpr const char* kSectionMoundStripName = "SectionMound";
inline constexpr const char* kSectionLipStripName = "SectionLip";
// The pursuing front's strip object; its corrected point settings (head
// points / point count follow); its missing slope (the slope index follows).
inline constexpr const char* kFinishZoneStripName = "FinishZoneStrip";
inline constexpr const char* kFinishZonePointsCorrected =
    "FinishZone: head points must lie below the point count and the strip needs two points; using ";
inline constexpr const char* kFinishZoneNoSlope = "FinishZone: no slope to follow, the front stays where it is: slope ";
} // namespace GameLiterals

namespace GameLiterals
{
// Save stores: the file extension, the pattern that lists store files, the
// keys the store keeps for the game, and the log texts of saving and loading.
inline constexpr const char* kSaveExtension = ".sav";
inline constexpr const char* kSaveFilePattern = "*.sav";
// A store without a backup folder keeps the previous whole copy of each file
// beside it under the file's name and this suffix ("a.sav.previous"): the
// current file is renamed to it just before the new copy is renamed into
// place. Outside the store pattern, so it is never listed.
inline constexpr const char* kPreviousCopySuffix = ".previous";
// A copy that a store refused to load is moved aside in its folder under its
// name and this suffix ("a.sav.damaged"), a later one replacing it: outside
// the store pattern, so it is never listed, read or overwritten by a save.
// A damaged copy that was read is copied there, and stays in place until
// the store is written whole.
inline constexpr const char* kSetAsideSuffix = ".damaged";
inline constexpr const char* kPlayerIdKey = "player_id";
inline constexpr const char* kDeviceGenerationKey = "device_generation";
// The int entry that marks an imported save: this prefix, the file's store
// name, a separator and its creation ticks.
inline constexpr const char* kImportedSavePrefix = "imported:";
inline constexpr const char* kSeparator = ": ";
inline constexpr const char* kSaveFailed = "Saving the store failed: ";
inline constexpr const char* kLoadFailed = "Loading the store failed: ";
inline constexpr const char* kSaveHeaderMismatch = "The save file does not belong to the store: ";
inline constexpr const char* kSaveDamaged = "The save file is damaged: ";
inline constexpr const char* kSaveRefusalsCounted = " more save files were refused, not named one by one: ";
inline constexpr const char* kSaveIntsUnreadable = "Save file ints unreadable: ";
inline constexpr const char* kSaveFloatsUnreadable = "Save file floats unreadable: ";
inline constexpr const char* kSaveTextsUnreadable = "Save file texts unreadable: ";
inline constexpr const char* kSaveStatsUnreadable = "Save file statistics unreadable: ";
inline constexpr const char* kSaveHighScoresUnreadable = "Save file high scores unreadable: ";
inline constexpr const char* kSaveDevicesUnreadable = "Save file device list unreadable: ";
inline constexpr const char* kSaveClosingUnreadable = "Save file creation block unreadable: ";
// Why a section is damaged where the read failed only later: a length read
// wrong read the bytes after it as keys.
inline constexpr const char* kSaveKeyNotStored = "it holds a key no build writes";
// The parts of a save file, as a damaged file's line names the one that failed.
inline constexpr const char* kSavePartCoins = "its coins";
inline constexpr const char* kSavePartInts = "its ints";
inline constexpr const char* kSavePartFloats = "its floats";
inline constexpr const char* kSavePartTexts = "its texts";
inline constexpr const char* kSavePartStats = "its statistics";
inline constexpr const char* kSavePartHighScores = "its high scores";
inline constexpr const char* kSavePartDevices = "its device list";
inline constexpr const char* kSavePartClosing = "its creation block";
// A copy that ends where a section would start, before one its older copy
// holds: this, the section's part, then this.
inline constexpr const char* kSaveEndsBefore = "Save file ends before ";
inline constexpr const char* kSaveEndsBeforeOlderHolds = ", which its older copy holds";
inline constexpr const char* kSaveSectionIn = " (in ";
inline constexpr const char* kSaveSectionInEnd = ")";
inline constexpr const char* kSaveSectionsLost = "; the sections from there on are lost";
inline constexpr const char* kSaveSectionsFrom = "; the sections from there on are read from the older copy";
inline constexpr const char* kSaveSectionCutFault = "has a section cut short or damaged: ";
// A count that does not match the entries after it: what it counts (one of
// the parts above, or a count inside an entry, before its key), what it
// reads and what the file holds, the file, and what was read.
inline constexpr const char* kSaveCountOfStatNames = "the names of its statistic";
inline constexpr const char* kSaveCountOfTableRows = "the rows of its high score table";
inline constexpr const char* kSaveCountWrong = "Save file count does not match its entries: the count of ";
inline constexpr const char* kSaveCountReads = " reads ";
inline constexpr const char* kSaveCountHolds = ", the file holds ";
inline constexpr const char* kSaveCountAnd = ", and ";
inline constexpr const char* kSaveCountEntriesRead = "; every entry the file holds is read";
inline constexpr const char* kSaveCountWrongFault = "has a count that does not match its entries: the count of ";
// The loaded values outside their field's range (a negative count, a float
// that is no number): the store, then each value, which takes its default.
inline constexpr const char* kSaveValuesRefused = "Saved values out of their range take their defaults in the store ";
inline constexpr const char* kSaveValuesRefusedMore = ", and ";
// Such values the older copy holds in their range: the store, then each
// value as the older copy holds it.
inline constexpr const char* kSaveValuesFromOlder = "Saved values out of their range are the older copy's in the store ";
// The coins of the stores adding up below 0 (a balance spending never takes
// there): the sum, then this; this device's amount is raised to a balance of 0.
inline constexpr const char* kSaveCoinsBelowNothing = "The saved coins add up to ";
inline constexpr const char* kSaveCoinsBelowNothingEnd = ", below nothing: the balance is 0";
inline constexpr const char* kSaveValuesRefusedMoreEnd = " more";
// No save named after the device identifier, one named after it in other
// letter cases: the identifier, this, the save read as the device's own.
inline constexpr const char* kOwnSaveInOtherCase = "No save is named after the device identifier ";
inline constexpr const char* kOwnSaveInOtherCaseRead = "; the save named after it in other letter cases is read as this device's: ";
inline constexpr const char* kOwnSaveInOtherCaseFault = "is named after the device identifier in other letter cases (";
inline constexpr const char* kOwnSaveInOtherCaseFaultEnd = "): it is read as this device's save";
// After the shown bytes of a file shorter than the header it should begin with.
inline constexpr const char* kSaveHeaderCut = " (the file ends after ";
inline constexpr const char* kSaveHeaderCutEnd = " bytes)";
inline constexpr const char* kFileDownloading = "Save file downloading: ";
// The error line of a refused copy of this device's own store: the file, the
// reason, and where its bytes are kept (or why they could not be moved).
inline constexpr const char* kSaveCopyRefused = "Refused the save copy ";
inline constexpr const char* kSaveCopyKeptAs = "; its bytes are kept as ";
inline constexpr const char* kSaveCopyNotSetAside = "; it could not be set aside: ";
// The damage noted for the run's end: after the file, this and the reason.
inline constexpr const char* kSaveCopyDamagedFault = "was refused as a save copy: ";
inline constexpr const char* kNoCopyRead = "no copy of the file was read";
inline constexpr const char* kSaveKeptInMemory =
    "no copy of it can be written: the progress is kept in memory for this run";
inline constexpr const char* kNoStoreFolder = "the store has no folder (no persistent data folder)";
inline constexpr const char* kNoFileStore = "No file store is active; the save files cannot be read or written";
// Describe (the debug views' line of a store).
inline constexpr const char* kDescribeCloudOpen = " [cloud ";
inline constexpr const char* kDescribeCloudClose = "] ";
inline constexpr const char* kDescribeSeparator = " | ";
inline constexpr const char* kDescribeCoins = "coins ";
inline constexpr const char* kDescribeCreated = "created ";
inline constexpr const char* kDescribeMark = " mark ";
inline constexpr const char* kDescribeDevices = " devices ";
inline constexpr const char* kDescribePlayer = "player ";
inline constexpr const char* kDescribeGeneration = "generation ";
// The generated identifier of a device without one, kept with the install.
inline constexpr const char* kGeneratedDeviceIdKey = "generated_device_id";

// File stores: the cloud subfolder, log texts and the analytics event of a
// failed write.
inline constexpr const char* kCloudSubfolder = "Saves";
inline constexpr const char* kBackupWriteFailed = "Writing the backup copy failed: ";
inline constexpr const char* kLocalWriteFailed = "Writing the local copy failed: ";
inline constexpr const char* kLocalReadFailed = "Reading the local copy failed: ";
inline constexpr const char* kBackupReadFailed = "Reading the backup copy failed: ";
inline constexpr const char* kListFailed = "Listing the save folder failed: ";
inline constexpr const char* kListBackupFailed = "Listing the backup folder failed: ";
inline constexpr const char* kDeleteFailed = "Deleting the save files failed: ";
inline constexpr const char* kRestoreFailed = "Restoring from the backup failed: ";
inline constexpr const char* kCloudWriteFailed = "Writing the cloud copy failed: ";
inline constexpr const char* kCloudWriteFailedWarning = "Cloud copy not written, deleting it: ";
inline constexpr const char* kCloudWriteFailedWarningMessage = " because ";
inline constexpr const char* kCloudCopyDeleted = "Deleted the cloud copy after its failed write: ";
inline constexpr const char* kCloudDeleteFailed = "Deleting the cloud copy failed: ";
inline constexpr const char* kCloudReadFailed = "Reading the cloud copy failed: ";
inline constexpr const char* kCloudListFailed = "Listing the cloud folder failed: ";
inline constexpr const char* kCloudDeleteAllFailed = "Deleting the cloud files failed: ";
inline constexpr const char* kCloudTimeFailed = "Reading the cloud file time failed: ";
inline constexpr const char* kCloudUnavailable = "The cloud document store is unavailable";
inline constexpr const char* kUnsafeFileName = "A listed file name was refused: ";
inline constexpr const char* kStrayTemporaryRemoved = "Removed the unfinished copy of a killed write: ";
inline constexpr const char* kKilledWriteCopyTaken = "Took the whole copy that a killed write left: ";
inline constexpr const char* kKilledWriteCopyTakenAs = " as ";
// A failed write is reported once for its reason; the first success after it
// says so.
inline constexpr const char* kWrittenAgain = "Written again after the failure reported before: ";
// Something other than a file where a save copy should be (a folder, a FIFO).
inline constexpr const char* kStoredPathPassedOver = "Passed over the save copy ";
inline constexpr const char* kStoredNameNotText =
    "its name is no UTF-8 text, which a store name cannot keep whole";
inline constexpr const char* kStoredPathIsALink = "a symbolic link, not a file";
// Why a copy refused and not set aside is left alone (then the reason).
inline constexpr const char* kCopyRefusedInPlace = "the copy there was refused and could not be set aside: ";
// A damaged copy whose entries were read but whose bytes could not be kept
// aside: the path, then the reason, then what becomes of it.
inline constexpr const char* kCopyNotKeptAside = "The damaged save copy ";
inline constexpr const char* kCopyNotKeptAsideBecause = " could not be kept aside (";
inline constexpr const char* kCopyWrittenOverWhole =
    "): the store is written over it whole, with every entry read from it";
// After the reason a save's own copy was not written: where the progress is.
inline constexpr const char* kSaveKeptBeside = "; the progress is kept in ";
// The older copy's name blocked (a folder at "a.sav.previous"): the name
// and why; told once.
inline constexpr const char* kOnlyOneCopyKept = "Only one copy of the save is kept; the older one is not: ";
inline constexpr const char* kSaveWriteFailedEvent = "save_write_failed";
inline constexpr const char* kSaveWriteErrorKey = "error";

// Analytics: the error line of a failed send (followed by the result code's name).
inline constexpr const char* kAnalyticsSendFailed = "Analytics event not sent: ";

// The boot scene: the name of the main scene and the error when it is missing.
inline constexpr const char* kMainSceneName = "Slope";
inline constexpr const char* kMainSceneMissing = "The main scene could not be loaded: ";
} // namespace GameLiterals

namespace GameLiterals
{
// Game audio: the two switches' preference keys (stored inverted: 1 means
// off) and the warnings of the bare-clip one-shots (the first is followed by
// the clip's name).
inline constexpr const char* kSoundOffKey = "sound_off";
inline constexpr const char* kMusicOffKey = "music_off";
// A scene whose music-player template did not load plays without music.
inline constexpr const char* kAudioNoMusicPlayer = "Game audio: the music player template is missing; the music stays off";
inline constexpr const char* kAudioBareClip = "Game audio: playing a clip without a sound asset: ";
inline constexpr const char* kAudioRandomBareClip = "Game audio: playing a random clip without a sound asset";
} // namespace GameLiterals

namespace GameLiterals
{
// Player forms and the ids the slope objects, colliders and gear compare
// with. The keep id (gear a hit never takes) is the skier's form id.
inline constexpr const char* kPlayerFormId = "player";
inline constexpr const char* kSkierFormId = "skier";
inline constexpr const char* kDeadlyObjectId = "deadly";
inline constexpr const char* kSoftColliderId = "soft";
inline constexpr const char* kSilentItemId = "silent";
inline constexpr const char* kKeepItemId = kSkierFormId;

// Player registry messages: fixed text, the first object's name, fixed
// text, the second object's name.
inline constexpr const char* kRegistryReplaceMissingA = "Player registry: cannot replace ";
inline constexpr const char* kRegistryReplaceMissingB = ", it is not registered; its replacement is ";
inline constexpr const char* kRegistryParkMissingA = "Player registry: cannot park ";
inline constexpr const char* kRegistryParkMissingB = ", it is not registered; the item is ";
inline constexpr const char* kRegistryUnparkMissingA = "Player registry: no player is parked with ";
inline constexpr const char* kRegistryUnparkMissingB = "; the player to unpark is ";
inline constexpr const char* kRegistryNoPool = "Player registry: no object pool, the player is not spawned";
} // namespace GameLiterals

namespace GameLiterals
{
// The separator between the names of a hierarchy path.
inline constexpr const char* kPathSeparator = "/";
} // namespace GameLiterals

namespace GameLiterals
{
// Comma-separated files. Open failures: fixed text, the path, the separator
// and the reason. Field errors: printf formats of the record number, the
// field number (both from 1) and, for a bad number, the field's text.
inline constexpr const char* kCsvReadFailed = "CSV file not read: ";
inline constexpr const char* kCsvWriteFailed = "CSV file not written: ";
inline constexpr const char* kCsvFailureSeparator = " because ";
inline constexpr const char* kCsvFieldMissingFormat = "CSV record %d has no field %d";
inline constexpr const char* kCsvNotANumberFormat = "CSV record %d, field %d is not a number: %s";
} // namespace GameLiterals

namespace GameLiterals
{
// A random one-shot without a settings asset uses the source on its object;
// the warning is followed by the object's hierarchy path.
inline constexpr const char* kRandomOneShotNoSettings = "Random one-shot has no source settings, using the object's source: ";
// Without any source it stays silent; the error is followed by the path.
inline constexpr const char* kRandomOneShotNoSource = "Random one-shot has no audio source and stays silent: ";
} // namespace GameLiterals

namespace GameLiterals
{
// The social service. The default leaderboard is the key under which the
// player's best score is stored; the display name of a signed-in player is
// kept in the save under its own key.
inline constexpr const char* kBestScoreKey = "best_score";
inline constexpr const char* kDefaultLeaderboardId = kBestScoreKey;
inline constexpr const char* kPlayerNameKey = "player_name";
inline constexpr const char* kAchievementNotFound = "Social service: no achievement with the id: ";
inline constexpr const char* kScoreReportFailed = "Social service: the score report failed: ";
inline constexpr const char* kScoresLoadFailed = "Social service: loading the scores failed: ";
inline constexpr const char* kSocialUnsupported = "No game service on this platform";
// The simulated game service: its player, its one leaderboard entry and what
// it logs instead of showing views.
inline constexpr const char* kSimulatedUserName = "Simulated Player";
inline constexpr const char* kSimulatedUserId = "simulated-player";
inline constexpr const char* kSimulatedRank = "1";
inline constexpr const char* kSimulatedPlayer = "Simulated Player";
inline constexpr const char* kSimulatedSignOut = "Simulated game service: signed out";
inline constexpr const char* kSimulatedProgress = "Simulated game service: achievement progress: ";
inline constexpr const char* kSimulatedUnlock = "Simulated game service: achievement unlocked: ";
inline constexpr const char* kSimulatedExtraOne = "Simulated game service: extra action one";
inline constexpr const char* kSimulatedExtraTwo = "Simulated game service: extra action two";
inline constexpr const char* kSimulatedShowLeaderboard = "Simulated game service: showing the leaderboard: ";
inline constexpr const char* kSimulatedShowAchievements = "Simulated game service: showing the achievements";
// The variant over the game-service plugin: the player-preference key of the
// failed sign-ins since the last success, the save key of the last signed-in
// player's identifier, and the analytics event of a change of player.
inline constexpr const char* kAuthFailureCountKey = "game_service_auth_failures";
inline constexpr const char* kLastPlayerIdKey = "game_service_player_id";
inline constexpr const char* kPlayerChangedEvent = "game_service_player_changed";
inline constexpr const char* kPlayerChangedOldId = "old_player_id";
inline constexpr const char* kPlayerChangedNewId = "new_player_id";
inline constexpr const char* kPlayerChangedNewAlias = "new_player_alias";
// The engine variant's failures.
inline constexpr const char* kEngineScoreReportFailed = "The engine's social platform refused the score";
inline constexpr const char* kEngineScoresLoadFailed = "The engine's social platform could not load the scores";

// Support mail and gift: the per-install support code (a preference), the
// mail's texts, and the gift server's reply marker and messages. The gift
// server must be authenticated (it rewrites the saved progress), so only an
// https base address is asked.
inline constexpr const char* kSupportCodeKey = "support_code";
inline constexpr const char* kGameTitle = "Quarn Slopes";
inline constexpr const char* kSupportSubjectFormat = "{0} support ({1})";
inline constexpr const char* kFeedbackSubjectFormat = "{0} feedback ({1})";
inline constexpr const char* kSupportMailPrefix = "mailto:support@quarn.example?subject=";
inline constexpr const char* kSupportMailSeparator = "&body=";
inline constexpr const char* kSupportCodeLabel = "\n\n\nSupport code: ";
inline constexpr const char* kSupportRankLabel = "\nRank: ";
inline constexpr const char* kSupportCoinsLabel = "\nCoins: ";
inline constexpr const char* kSupportCloudLabel = "\nCloud available: ";
inline constexpr const char* kSupportMainStoreLabel = "\nMain store: ";
inline constexpr const char* kSupportDeviceStoreLabel = "\nDevice store: ";
inline constexpr const char* kSupportDeferredStoreLabel = "\nDeferred store: ";
inline constexpr const char* kSupportLogHeading = "\nRecent log:";
inline constexpr const char* kSupportLogLine = "\n  ";
inline constexpr const char* kSupportTruncated = "\n[cut]";
inline constexpr const char* kSupportCacheFileLabel = "\nCached: ";
inline constexpr const char* kSupportCacheListFailed = "\nListing the cache failed: ";
inline constexpr const char* kSupportCloudFileLabel = "\nIn the cloud, not downloaded: ";
inline constexpr const char* kSupportCloudListFailed = "\nListing the cloud failed: ";
inline constexpr const char* kSupportClosing = "\n-- end --";
inline constexpr const char* kGiftBaseUrl = "https://gifts.quarn.example/gift/";
inline constexpr const char* kGiftNoneMarker = "NO_GIFT";
inline constexpr const char* kGiftNoDownload = "Gift button: no download is running";
inline constexpr const char* kGiftInsecureBase = "Gift button: the gift address is not https; no request is made";
// Points gained: a plus sign, then the number in groups of three digits.
inline constexpr const char* kGiftPointsPrefix = "+";
inline constexpr const char* kGiftPointsGroupSeparator = ",";
inline constexpr const char* kGiftSuccess = "Gift collected!";
inline constexpr const char* kGiftFailure = "The gift could not be collected";

// The debug panels: titles, labels, separators and the preference keys the
// reset buttons clear.
inline constexpr const char* kCheatPanelTitle = "Progress";
inline constexpr const char* kBlankPanelTitle = "Blank";
inline constexpr const char* kStorePanelTitle = "Saves";
inline constexpr const char* kResetPanelTitle = "Reset";
inline constexpr const char* kNotePanelTitle = "Note";
inline constexpr const char* kCheatCompleteLevel = "Complete the goal level";
inline constexpr const char* kCheatFillGoals = "Fill the goals at rank ";
inline constexpr const char* kCheatCompleteGoal = "Complete: ";
inline constexpr const char* kCheatCoins[4] = {"+10000", "+25000", "+75000", "Coins to 0"};
inline constexpr int32_t kCheatCoinAmounts[3] = {10000, 25000, 75000};
inline constexpr const char* kCheatAddStock = "+5 ";
inline constexpr const char* kCheatHidePanels = "Hide the title panels and the drawer";
inline constexpr const char* kStoreCloudMissing = "The cloud is not available";
inline constexpr const char* kStoreSave = "Save";
inline constexpr const char* kStoreSaveAll = "Load and save all";
inline constexpr const char* kStoreMerged = "Merged view: ";
inline constexpr const char* kStoreRowSeparator = " ";
inline constexpr const char* kStoreRowCloud = "cloud";
inline constexpr const char* kStoreRowLocal = "local";
inline constexpr const char* kStoreRowPart = " | ";
inline constexpr const char* kStoreRowCoins = " coins ";
inline constexpr const char* kStoreSuffixMain = "main";
inline constexpr const char* kStoreSuffixDevice = "device";
inline constexpr const char* kStoreSuffixDeferred = "deferred";
inline constexpr const char* kStoreScrollStyle = "box";
inline constexpr const char* kResetItems = "Reset items and goals";
inline constexpr const char* kResetPacks = "Delete downloaded packs";
inline constexpr const char* kResetReport = "Log the resource report";
inline constexpr const char* kResetDates = "Date the stores 26 April 2012";
inline constexpr const char* kResetIntro = "Replay the news and the first shop visit";
inline constexpr const char* kResetLastPopup = "Show the last news popup again";
inline constexpr const char* kResetPrompts = "Ask the prompts again";
inline constexpr const char* kResetStats = "Clear the statistics";
inline constexpr const char* kResetHints = "Reset the hints";
inline constexpr const char* kResetPreferences = "Delete the preferences";
inline constexpr const char* kResetEverything = "Reset everything";
inline constexpr const char* kNoteLabel = "Note for the log:";
inline constexpr const char* kNoteClear = "Clear";
inline constexpr const char* kNoteCleared = "Cleared";

// Interstitial advertising: the build's configuration file of the SDK's
// credentials (beside the game's data; none: advertising is off).
inline constexpr const char* kAdvertisingConfigFile = "advertising.cfg";

// Achievement conditions: what a condition misses, followed by its id.
inline constexpr const char* kAchievementNoRankManager = "Achievement condition without a rank manager: ";
inline constexpr const char* kAchievementNoItemManager = "Achievement condition without an item manager: ";
inline constexpr const char* kAchievementNoController = "Achievement condition without a game controller: ";
inline constexpr const char* kAchievementNoSocialService = "Achievement condition without a game service: ";

// Texture quality and shared assets: the quality preference, the texture
// property a swap looks for, and the log texts of the shared-asset table.
inline constexpr const char* kHighQualityKey = "high_quality";
inline constexpr const char* kMainTextureProperty = "_MainTex";
inline constexpr const char* kSharedAssetNotFound = "Shared asset not found: ";
// A type mismatch: this, the name, the found type's name, the requested type's.
inline constexpr const char* kSharedAssetTypeMismatch = "Shared asset of another type: ";
inline constexpr const char* kSharedAssetFoundType = " is a ";
inline constexpr const char* kSharedAssetRequestedType = ", requested as ";
// The memory report: total line, then one line per entry.
inline constexpr const char* kMemoryReportTotal = "Shared assets in memory: ";
inline constexpr const char* kMemoryReportNoOwner = "(loaded by name)";
inline constexpr const char* kMemoryReportMissing = "MISSING";

// Asset packs. An asset of a pack's built-in variant lives in the resources
// at "<pack>/<quality>/<asset>", quality "Low" or "High"; the content builder
// writes them there. A pack folder or asset name that could leave its folder
// is refused.
inline constexpr const char* kPackPathSeparator = "/";
inline constexpr const char* kPackQualityFolders[2] = {"Low", "High"};
inline constexpr const char* kPackPathRefused = "Asset pack path refused: ";
inline constexpr const char* kPackResourceMissing = "Asset pack resource not found: ";
// A name missing from a pack's bundle: this, the name, the next, the bundle.
inline constexpr const char* kPackBundleAssetMissing = "Asset pack bundle has no asset ";
inline constexpr const char* kPackBundleAssetMissingIn = " in ";
// Pack requests: the answers by state, the failure texts, and the error
// lines (the text, the pack's name, the separator, the reason). A download's
// file goes to "<temporary cache>/<file name>"; a shipped bundle is read from
// "<streaming assets>/<file name>", through the local-file prefix.
inline constexpr const char* kPackAlreadyDownloading = "The asset pack is already downloading";
inline constexpr const char* kPackBusyDownloading = "The asset pack is downloading";
inline constexpr const char* kPackBusyLoading = "The asset pack is loading";
inline constexpr const char* kPackNotDownloaded = "The asset pack has not been downloaded";
inline constexpr const char* kPackUnsupportedVariant = "The asset pack has no usable variant for this quality";
inline constexpr const char* kPackNoCacheFolder = "The asset pack has no cache folder to download to";
inline constexpr const char* kPackFileNameRefused = "The asset pack file name is refused: ";
inline constexpr const char* kPackDownloadFailed = "Asset pack download failed: ";
inline constexpr const char* kPackLoadFailed = "Asset pack load failed: ";
inline constexpr const char* kPackErrorSeparator = " - ";
inline constexpr const char* kPackSizeMismatch = "Asset pack download size differs from the authored size: ";
inline constexpr const char* kPackSizeMismatchBytes = " bytes received, expected ";
inline constexpr const char* kPackFileSeparator = "/";
inline constexpr const char* kPackLocalFilePrefix = "file://";
inline constexpr const char* kPackStreamingUrlFormat = "file://{0}/{1}";
// Apply or reapply of a pack in the wrong state: the text, the name, the
// second text, the state number.
inline constexpr const char* kPackNotLoaded = "Asset pack cannot be applied: ";
inline constexpr const char* kPackInState = " is in state ";

// The asset-pack registry's batches, activation and validation.
inline constexpr const char* kRegistryBusy = "Asset pack batch already running, mode ";
inline constexpr const char* kRegistryBatchNoPack = "Asset pack batch: no pack for ";
inline constexpr const char* kRegistryLateSuccess = "Asset pack finished outside its batch: ";
inline constexpr const char* kRegistryForeignFailure = "Asset pack failed outside its batch: ";
inline constexpr const char* kRegistryCancelled = "The download was cancelled";
inline constexpr const char* kRegistryCancelWarning = "No asset pack download to cancel, mode ";
inline constexpr const char* kRegistryActivateNoPack = "Asset pack activation: no pack for ";
inline constexpr const char* kRegistryNotReady = "Asset pack activation: not ready: ";
inline constexpr const char* kRegistryDuplicate = "Asset pack definition listed twice: {0}";
inline constexpr const char* kRegistryMaterialClaimed = "Material {0} is bound by {1} and again by {2} in {3}";
inline constexpr const char* kRegistrySoundClaimed = "Sound asset {0} is bound by {1} and again by {2} in {3}";

// The services root and the version of the operating system.
inline constexpr const char* kServicePrefabMissing = "Services root: a service prefab is missing";
inline constexpr const char* kOsVersionPattern = "(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?";

// Items, item groups, goals and consumables. Both an item's seen marker and a
// goal's state live under the object name followed by the seen suffix; an
// item's unlock-seen marker under the name and the second suffix. The sale
// notice is the first text, the item's title and the second text. A group's
// stored selection is under the prefix and the group name.
inline constexpr const char* kSeenKeySuffix = "_seen";
inline constexpr const char* kUnlockSeenKeySuffix = "_unlockSeen";
inline constexpr const char* kItemDefaultTexture = "ItemIcons";
inline constexpr const char* kStockPackLabel = "x{0}";
inline constexpr const char* kSaleNoticeStart = "Sale! ";
inline constexpr const char* kSaleNoticeEnd = " is on sale now.";
inline constexpr const char* kItemSelectionPrefix = "SelectedItem_";
inline constexpr const char* kItemGroupNotFound = "Item group not found: ";
inline constexpr const char* kItemContentFailed = "Item content failed to load: ";
inline constexpr const char* kUnlockedItemsTotalKey = "UnlockedItems";
// A consumable's run report: the prefix and the object name, then the uses
// and the world in force (keyed with the world group's name).
inline constexpr const char* kStockUsesEventPrefix = "StockUsed_";
inline constexpr const char* kStockUsesKey = "Uses";
inline constexpr const char* kWorldGroupName = "World";
// A material group name that the texture set switcher does not hold.
inline constexpr const char* kMaterialGroupNotFound = "Material group not found: ";
} // namespace GameLiterals

namespace GameLiterals
{
// The gameplay utilities: a property that a setter or getter was asked for
// and that the target's type lacks (followed by its name), and the four logs
// of a JSON download: the result read (followed by its text form), a text
// that is no JSON object, and a failed request (its error, then the text).
inline constexpr const char* kPropertyMissing = "No public property named ";
inline constexpr const char* kJsonDownloaded = "JSON download read: ";
inline constexpr const char* kJsonNotAnObject = "JSON download is not an object: ";
inline constexpr const char* kJsonRequestFailed = "JSON download failed: ";
inline constexpr const char* kJsonFailedResponse = "JSON download response: ";
inline constexpr const char* kJsonNoCallback = "JSON download refused: it has no callback";
} // namespace GameLiterals

namespace GameLiterals
{
// Effects and gear: the method an effect controller schedules to stop its
// tail emitter, and the one a gear slot schedules to drop a timed item.
inline constexpr const char* kEffectStopTail = "StopTail";
inline constexpr const char* kGearSlotDrop = "Drop";
// A gear item that restores a player was dropped as an object with no Player
// (followed by the drop's name); the parked registry id stays parked.
inline constexpr const char* kGearDropWithoutPlayer = "Gear drop restores a player but has no Player: ";
} // namespace GameLiterals

namespace GameLiterals
{
// Missions: the analytics event of a finished goal (its one key carries the
// goal's object name), the method the progress effect schedules to stop
// emitting, the save-store key of the player's rank, and the goal-done
// banner's two scheduled steps.
inline constexpr const char* kGoalDoneEvent = "Goal Completed";
inline constexpr const char* kGoalDoneKey = "Goal";
// The three pieces of the mount outfit goal, by gear id.
inline constexpr const char* kOutfitPieceA = "outfit_hat";
inline constexpr const char* kOutfitPieceB = "outfit_scarf";
inline constexpr const char* kOutfitPieceC = "outfit_boots";
inline constexpr const char* kRankNoMissionManager = "Rank manager: no mission manager to count claimed goals from";
inline constexpr const char* kMissionStopEffect = "StopEffect";
inline constexpr const char* kRankKey = "PlayerRank";
// The last rank whose rank-up bonus was credited.
inline constexpr const char* kPaidRankKey = "PlayerRankPaid";
// The object name of a goal paid for with a goal-slot item whose completion
// the shop's sequence has not reached yet.
inline constexpr const char* kOwedGoalKey = "GoalSlotOwed";
inline constexpr const char* kBannerHide = "Hide";
inline constexpr const char* kBannerShowNext = "ShowNext";
// A goal's form filter knows form 0 (any player) and 1 (the snowball); any
// other code is logged with this text followed by the code.
inline constexpr const char* kGoalUnknownForm = "Goal: unknown player form filter ";

// The name an interaction trigger has until its prefab names it; the player
// forms list the names of the triggers they use.
inline constexpr const char* kInteractionTriggerName = "interaction";
} // namespace GameLiterals

namespace GameLiterals
{
// The name of the quad mesh a sprite builds for itself.
inline constexpr const char* kSpriteQuadMeshName = "Sprite Quad";
} // namespace GameLiterals

namespace GameLiterals
{
// The object the boost's effects hang under.
inline constexpr const char* kBoostHolderName = "Boost Holder";
} // namespace GameLiterals

namespace GameLiterals
{
// The animation states the skier forms ask their animators for (the form id
// and the soft collider id are with the player forms' ids above).
inline constexpr const char* kAnimJump = "jump";
inline constexpr const char* kAnimAir = "air";
inline constexpr const char* kAnimSpin = "spin";
inline constexpr const char* kAnimRide = "ride";
inline constexpr const char* kAnimPush = "push";
inline constexpr const char* kAnimHold = "hold";
} // namespace GameLiterals

namespace GameLiterals
{
// The game controller. The high-score table, the best distance, the player's
// last-used name (a preference), the preference that keeps the goals panel
// away at run start, and the id of the last news popup seen at a run start;
// the two start steps it schedules by name; the run report at leaving (event
// and parameters: the bonus count, the minutes, the bonus rate and the
// character).
inline constexpr const char* kHighScoreTableKey = "high_scores";
inline constexpr const char* kBestDistanceKey = "best_distance";
inline constexpr const char* kLastPlayerNameKey = "last_player_name";
inline constexpr const char* kGoalsPanelOffKey = "goals_panel_off";
inline constexpr const char* kLastPopupKey = "last_popup";
inline constexpr const char* kSpawnPlayerMethod = "SpawnPlayer";
inline constexpr const char* kSpawnPreviewMethod = "SpawnPreview";
inline constexpr const char* kRunReportEvent = "Run Finished";
inline constexpr const char* kRunBonusKey = "Bonus";
inline constexpr const char* kRunMinutesKey = "Minutes";
inline constexpr const char* kRunRateKey = "BonusPerMinute";
inline constexpr const char* kRunCharacterKey = "Character";

// Front-end screens: the popup id that stands for no news popup, the prefix
// of a gained count, and the screen event with its key and the shop's name.
inline constexpr const char* kEmptyPopupId = "0";
inline constexpr const char* kGainPrefix = "+";
inline constexpr const char* kScreenEvent = "Screen";
inline constexpr const char* kScreenKey = "Name";
inline constexpr const char* kShopScreenName = "Shop";
} // namespace GameLiterals

namespace GameLiterals
{
// Touch input: the colour property of the input focus overlay's material.
inline constexpr const char* kFocusOverlayColorProperty = "_Color";

// The other player forms' ids (the mounted skier starts with the timed
// skier's id until its prefab names its mount).
inline constexpr const char* kTimedFormId = "timed";
inline constexpr const char* kBellyslideFormId = "bellyslide";
inline constexpr const char* kPiledriveFormId = "piledrive";
inline constexpr const char* kSnowballFormId = "snowball";
inline constexpr const char* kCueFormId = "cue";
inline constexpr const char* kAnalogFormId = "analog";
// The animation states of those forms: the belly-slider's slide state is its
// form id; the tap state is shared by the belly-slider and the timed skier.
inline constexpr const char* kAnimSlide = kBellyslideFormId;
inline constexpr const char* kAnimTap = "tap";
inline constexpr const char* kAnimStandUp = "standup";
inline constexpr const char* kAnimTimed = "timed";
inline constexpr const char* kAnimCue = "cue";
inline constexpr const char* kAnimCreatureAction = "action";
// The material float the timed skier's renderer shows its remaining time in.
inline constexpr const char* kTimedFractionProperty = "_Fraction";
// The debug line of an unrolling snowball: this text, the snowball's roll,
// the separator, the new form's roll.
inline constexpr const char* kUnrollLog = "Snowball unrolled, roll ";
inline constexpr const char* kUnrollLogSeparator = " -> ";

// World objects: the names coins, bonus pickups and barriers have until
// their prefabs name them, and the creature's two animations.
inline constexpr const char* kCoinName = "coin";
inline constexpr const char* kBonusPickupName = "bonus";
inline constexpr const char* kSwingBarrierName = "barrier";
inline constexpr const char* kReactAnimation = "react";
inline constexpr const char* kIdleAnimation = "idle";
// The two methods a creature schedules by name.
inline constexpr const char* kReactMethod = "React";
inline constexpr const char* kRecoverMethod = "Recover";

// Trick rewards: the HUD texts of the default entries, the text for many
// flips and the format it fills ({0} the flips, {1} the many-flips text), the
// keys of the default entries of the coin streak, snowball, bonus pickup and
// interaction rules.
inline constexpr const char* kPickupRewardText = "Pickup";
inline constexpr const char* kColliderRewardText = "Smash";
inline constexpr const char* kBounceRewardText = "Bounce";
inline constexpr const char* kStreakRewardText = "Coin Streak";
inline constexpr const char* kFormRewardText = "Transform";
inline constexpr const char* kBarrierRewardText = "Barrier";
inline constexpr const char* kNearMissRewardText = "Close Call";
inline constexpr const char* kContactRewardText = "Hit";
inline constexpr const char* kSnowballRewardText = "Snowball";
inline constexpr const char* kBonusRewardText = "Bonus";
inline constexpr const char* kInteractionRewardText = "Interaction";
inline constexpr const char* kChargeRewardText = "Power Up";
inline constexpr const char* kManyFlipsText = "Flips";
inline constexpr const char* kFlipsFormat = "{0} {1}";
inline constexpr const char* kSnowballRewardKey = kSnowballFormId;
inline constexpr const char* kInteractionRewardKey = kInteractionTriggerName;

// Run statistics: the keys (each role its own), the form from which form
// changes are not chained, the text between the two names of a change, and
// the end-of-run log: a header, then per improved statistic prefix, label,
// separator, value, separator, value at the start, suffix.
inline constexpr const char* kFormEnteredKey = "form_entered";
inline constexpr const char* kFormDistanceKey = "form_distance";
inline constexpr const char* kLaunchDistanceKey = "launch_distance";
inline constexpr const char* kFormChangeKey = "form_change";
inline constexpr const char* kPickupKey = "pickup";
inline constexpr const char* kPiledriveKey = "piledrive";
inline constexpr const char* kColliderHitKey = "collider_hit";
inline constexpr const char* kObjectContactKey = "object_contact";
inline constexpr const char* kFallbackKey = "fallback";
inline constexpr const char* kFlipRewardKey = "flip_reward";
inline constexpr const char* kStreakRewardKey = "streak_reward";
inline constexpr const char* kBoostLevelKey = "boost_level";
inline constexpr const char* kBounceRewardKey = "bounce_reward";
inline constexpr const char* kNearMissKey = "near_miss";
inline constexpr const char* kBarrierKey = "barrier";
inline constexpr const char* kAirDistanceKey = "air_distance";
inline constexpr const char* kDefaultFormName = kSkierFormId;
inline constexpr const char* kFormChangeSeparator = ">";
inline constexpr const char* kRunStatsHeader = "Run statistics improved:";
inline constexpr const char* kRunStatsPrefix = "  ";
inline constexpr const char* kRunStatsSeparator = ": ";
inline constexpr const char* kRunStatsBaselineSeparator = " (was ";
inline constexpr const char* kRunStatsSuffix = ")";
} // namespace GameLiterals

namespace GameLiterals
{
// The application version: the player preference the native helper writes
// the build version under, and the fixed version label of this build.
inline constexpr const char* kAppVersionKey = "app_version";
inline constexpr const char* kAppVersionLabel = "Version 1.0";
} // namespace GameLiterals

namespace GameLiterals
{
// Action buttons: the link button's and the promotion icon's default links
// (each with its fallback), the cloud button's log line at a synchronise
// request, and its texts of statuses 1 (waiting), 2 (in step) and 3 (off).
inline constexpr const char* kLinkButtonUrl = "https://www.quarn-games.example/";
inline constexpr const char* kLinkButtonFallbackUrl = "https://www.quarn-games.example/more";
inline constexpr const char* kPromoLinkUrl = "https://www.quarn-games.example/next";
inline constexpr const char* kPromoLinkFallbackUrl = "https://www.quarn-games.example/";
inline constexpr const char* kCloudSyncLog = "Cloud save: synchronise requested";
inline constexpr const char* kCloudStatusTexts[3] = {"Syncing...", "Saved in the cloud", "Cloud save off"};

// What a combo indicator writes before the multiplier.
inline constexpr const char* kComboIndicatorPrefix = "x";
} // namespace GameLiterals

namespace GameLiterals
{
// The title screen's reveal effect: the colour property its fade clears and
// the float property its fill animates; the slope marker's wobble coroutine.
inline constexpr const char* kRevealColorProperty = "_Color";
inline constexpr const char* kRevealFillProperty = "_Fill";
inline constexpr const char* kMarkerWobbleRoutine = "WobbleRoutine";
} // namespace GameLiterals

namespace GameLiterals
{
// World and character selection: the item groups of the worlds and the
// characters, the section placer whose feature list a world sets by name,
// the answer of a pack download or load while no pack is registered, and the
// error line of a texture set that cannot be switched to yet.
inline constexpr const char* kWorldsGroupName = "Worlds";
inline constexpr const char* kCharactersGroupName = "Characters";
// A marker clicked while its item group is missing switches nothing; the
// error names the group and the marker's owner.
inline constexpr const char* kMarkerGroupMissing = "Marker click ignored, no item group named ";
inline constexpr const char* kNamedPlacerName = "FeaturePlacer";
inline constexpr const char* kAssetPackMissing = "The asset pack is not available";
// The colour property that a texture set's colour entries set.
inline constexpr const char* kTextureSetColorProperty = "_Color";
// The class names of the world decoration singleton and of the obstacles a
// companion jumps (found by name among the game's classes).
inline constexpr const char* kDecorationClassName = "BackgroundRig";
inline constexpr const char* kJumpableClassName = "ContactBox";
} // namespace GameLiterals

namespace GameLiterals
{
// Around the run. The animation states of the world's slope riders on the
// ground and in the air.
inline constexpr const char* kRiderGroundState = "ride";
inline constexpr const char* kRiderAirState = "air";
// The texts of the progress goals: each takes the description first and the
// number second; the time texts take the plural suffix third.
inline constexpr const char* kGoalRemainingCountFormat = "{0} ({1} to go)";
inline constexpr const char* kGoalBestCountFormat = "{0} (best: {1})";
inline constexpr const char* kGoalRemainingDistanceFormat = "{0} ({1} m to go)";
inline constexpr const char* kGoalBestDistanceFormat = "{0} (best: {1} m)";
inline constexpr const char* kGoalBestHeightFormat = "{0} (best: {1} m)";
inline constexpr const char* kGoalRemainingTimeFormat = "{0} ({1} second{2} to go)";
inline constexpr const char* kGoalStoredTimeFormat = "{0} (best: {1} second{2})";
inline constexpr const char* kGoalPluralSuffix = "s";
// The default names the hint kinds look for, and the method a sound-off hint
// schedules.
inline constexpr const char* kHintFollowerFormName = kSkierFormId;
inline constexpr const char* kHintTriggerName = "gift";
inline constexpr const char* kHintFormName = "mount";
inline constexpr const char* kHintSnowballName = kSnowballFormId;
inline constexpr const char* kHintSoundOffMethod = "CompleteLater";
// The method a timed despawn schedules.
inline constexpr const char* kTimedDespawnMethod = "Despawn";
// The run's HUD widgets: the multiplier's text and the method its drop
// schedules, the frame-rate texts, and the distance label's text.
inline constexpr const char* kMultiplierFormat = "x{0}";
inline constexpr const char* kMultiplierHideMethod = "HidePanel";
inline constexpr const char* kFrameRateFormat = "{0:0.0} fps";
inline constexpr const char* kFrameRatePausedText = "paused";
inline constexpr const char* kDistanceLabelFormat = "{0} m";
// The shared texture of the consumable item button's icons.
inline constexpr const char* kStockIconName = "stock_boost";
} // namespace GameLiterals

namespace GameLiterals
{
// The screens after a run. The version label's prefix; the rank screen's
// group of rank-unlocked items and its rank-up event (the new rank and the
// balance rounded down to hundreds, under the popup controller's keys); the
// rank-up lines' suffixes and rank text; the high-score screen's group (the
// items the runs are played on) and default row name; the name entry's
// cursor; the news screen's tap event and its store-page affiliate token.
inline constexpr const char* kVersionLabelPrefix = "Version ";
inline constexpr const char* kRankItemsGroupName = "Rank Items";
inline constexpr const char* kRankUpEvent = "Rank Up";
inline constexpr const char* kRankUpScoredSuffix = " unlocked";
inline constexpr const char* kRankUpWorldSuffix = " world unlocked";
inline constexpr const char* kRankUpRankText = "New rank";
inline constexpr const char* kRankUpBonusSuffix = " coins";
inline constexpr const char* kHighScoreGroupName = "Runs";
inline constexpr const char* kHighScoreDefaultName = "Player";
inline constexpr const char* kNameCursor = "_";
inline constexpr const char* kNewsTapCategory = "News";
inline constexpr const char* kNewsTapAction = "Open";
inline constexpr const char* kNewsActionKey = "action";
inline constexpr const char* kNewsLabelKey = "label";
inline constexpr const char* kNewsAffiliateToken = "";
// Path files of the tween library's splines: the extension, the folder under
// the data path (one for the device player, one for the rest), the web
// branch's address around the data path, and the error of the platforms that
// cannot read them.
inline constexpr const char* kPathFileExtension = ".path";
inline constexpr const char* kPathFolderDevice = "Raw";
inline constexpr const char* kPathFolderOther = "StreamingAssets";
inline constexpr const char* kPathUrlPrefix = "file://";
inline constexpr const char* kPathUrlSuffix = "/StreamingAssets";
inline constexpr const char* kPathFileUnsupported = "Path files cannot be read on this platform";
inline constexpr const char* kPathFileRefused = "Path file name refused: ";
inline constexpr const char* kPathFileUnreadable = "Path file could not be read: ";
// Older high-score lists: one comma-separated file per table in the
// persistent data folder, named by the table and this suffix; a folded file is
// moved to the table name and the backup suffix. The warning of a table
// loaded without a name, the error of a row whose score is not a finite
// number (the table, the separator and the row, from 1), and the error of a
// fold that failed (the table, the separator and the reason).
inline constexpr const char* kLegacyScoreSuffix = ".csv";
inline constexpr const char* kLegacyScoreBackupSuffix = ".csv.old";
inline constexpr const char* kLegacyScoreNoName = "Legacy score table: no table name given";
inline constexpr const char* kLegacyScoreNotFinite = "Legacy score row dropped, its score is not a finite number: ";
inline constexpr const char* kLegacyScoreRow = "row ";
inline constexpr const char* kLegacyScoreFoldFailed = "Legacy high scores not moved: ";
// The three older lists, as (file base, table key): the first list is folded
// into the second one's table, whose key is the game controller's; the other
// two keep their own base as key.
inline constexpr const char* kLegacyLocalScoresBase = "local_scores";
inline constexpr const char* kLegacyHighScoresBase = kHighScoreTableKey;
inline constexpr const char* kLegacyDailyScoresBase = "daily_scores";
// Older item selections: the index of the chosen world and character under
// these preferences, turned into the item names the groups store.
inline constexpr const char* kLegacyWorldSelectionKey = "SelectedWorld";
inline constexpr const char* kLegacyCharacterSelectionKey = "SelectedCharacter";
// The flags a migrated player starts with: the introduction, the help pages,
// the cloud notice and the first run are behind them.
inline constexpr const char* kMigratedFlagKeys[] = {"intro_shown", "help_shown", "cloud_notice_shown",
                                                    "first_run_done"};
// Older unlock flags (ints, above 0 when unlocked) of items that keep their
// name, then the one flag whose item was renamed (legacy key, item name).
inline constexpr const char* kLegacyUnlockKeys[] = {"Glacier", "Forest", "NightSlope", "Snowboarder", "Sledder",
                                                    "Yeti"};
inline constexpr const char* kLegacyRenamedUnlockKey = "Penguin";
inline constexpr const char* kLegacyRenamedUnlockName = "PenguinCompanion";
} // namespace GameLiterals

namespace GameLiterals
{
// Logged before the member name when a tween names a member its target does
// not have.
inline constexpr const char* kMemberNotFound = "No property found for member: ";
// An older selection is not moved into a group without items; the error names
// the group, and the older preference stays for a later run.
inline constexpr const char* kLegacySelectionNoItems = "Older selection not moved, the item group has no items: ";

// The title's prompts: the sign-in prompt's time to ask again and its ask
// count; the rate prompt's answered version and time to ask again.
inline constexpr const char* kSignInNextAskKey = "signin_next_ask";
inline constexpr const char* kSignInAskCountKey = "signin_ask_count";
inline constexpr const char* kRateAnsweredVersionKey = "rate_answered_version";
inline constexpr const char* kRateNextAskKey = "rate_next_ask";
// The record list: a value's text and its two warnings.
inline constexpr const char* kRecordValueFormat = "{0:N0}";
inline constexpr const char* kRecordListAlreadyShown = "The record list is already shown";
inline constexpr const char* kRecordListNothingImproved = "The last run improved no record";
// The promotion popup's default address.
inline constexpr const char* kPromoPopupUrl = "https://www.quarn.invalid/more-games";
// The progress prompt's tab lines: balance, rank and best score.
inline constexpr const char* kProgressBalanceFormat = "{0:0}";
inline constexpr const char* kProgressRankFormat = "Rank {0}";
inline constexpr const char* kProgressStatFormat = "Best {0}";

// The input package: its device names, range names and log records.
inline constexpr const char* kInputEmptyDeviceName = "No Device";
inline constexpr const char* kInputEmptyControlName = "No Control";
inline constexpr const char* kInputKeyboardMouseName = "Keyboard and Mouse";
inline constexpr const char* kInputControllerName = "Game Controller ";
inline constexpr const char* kInputRangeAName = "Complete (-1 to 1)";
inline constexpr const char* kInputRangeBName = "Positive (0 to 1)";
inline constexpr const char* kInputRangeCName = "Negative (-1 to 0)";
inline constexpr const char* kInputInversionRefused = "The axis inversion can only change before the package is set up";
inline constexpr const char* kInputSetUpOn = "Input package set up on ";
inline constexpr const char* kInputDeviceAttachedRecord = "Device attached: ";
inline constexpr const char* kInputDeviceDetachedRecord = "Device detached: ";
// The input bootstrap: its log lines, the scene that R loads and the
// overlay's texts.
inline constexpr const char* kInputCheckScene = "InputCheck";
inline constexpr const char* kInputCheckScenePath = "Scenes/InputCheck.scene";
inline constexpr const char* kInputBootVersionOpening = "Input package ";
inline constexpr const char* kInputBootVersionClosing = " is ready";
inline constexpr const char* kInputBootPressLine = "Input check: the press control was pressed";
inline constexpr const char* kInputBootAttachedLine = "Input check: device attached: ";
inline constexpr const char* kInputBootDetachedLine = "Input check: device detached: ";
inline constexpr const char* kInputBootActiveLine = "Input check: active device: ";
inline constexpr const char* kInputMappingErrorInput = "Range mapping wrong at input ";
inline constexpr const char* kInputMappingErrorObtained = ": obtained ";
inline constexpr const char* kInputMappingErrorExpected = ", expected ";
inline constexpr const char* kInputMappingErrorFrom = " (from ";
inline constexpr const char* kInputMappingErrorTo = " to ";
inline constexpr const char* kInputMappingErrorEnd = ")";
inline constexpr const char* kInputOverlayTitle = "Input check";
inline constexpr const char* kInputOverlayPlatform = " on ";
inline constexpr const char* kInputOverlayPlatformEnd = "";
inline constexpr const char* kInputOverlaySeparator = " - direction ";
inline constexpr const char* kInputOverlayPaused = "Paused: press P or the pause control to go on";
inline constexpr const char* kInputOverlaySortOrder = "Sort order: ";
inline constexpr const char* kInputOverlayLastChange = "Last change: ";
inline constexpr const char* kInputOverlayControlFormat = "{0} ({1}){2}";
inline constexpr const char* kInputOverlayValuePrefix = " = ";
inline constexpr const char* kInputOverlayPressedMark = " (pressed)";
} // namespace GameLiterals

namespace GameLiterals
{
// The shop.
inline constexpr const char* kShopNumberFormat = "{0:N0}";
inline constexpr const char* kShopDissolveProperty = "_Dissolve";
inline constexpr const char* kShopContainerName = "Items";
inline constexpr const char* kShopSlotTextFormat = "\"{0}\"";
inline constexpr const char* kShopUnavailableText = "Coming soon";
inline constexpr const char* kShopRankFormat = "Reach rank {0}: {1}";
inline constexpr const char* kShopRequiresPrefix = "Unlock ";
inline constexpr const char* kShopRequiresSuffix = " first";
inline constexpr const char* kShopOfflineUnlockPrefix = "Connect to the internet to unlock ";
inline constexpr const char* kShopOfflineDownloadText = "Connect to the internet to download";
inline constexpr const char* kShopLockName = "ShopScreen";
inline constexpr const char* kShopEvent = "Shop";
inline constexpr const char* kShopCategoryKey = "category";
inline constexpr const char* kShopEquipKey = "equip";
inline constexpr const char* kShopResetKey = "reset";
inline constexpr const char* kShopUnlockKey = "unlock";
inline constexpr const char* kShopUnlockedCountKey = "unlocked";
inline constexpr const char* kShopLinkKey = "link";
inline constexpr const char* kShopShowLinkPanel = "ShowLinkPanel";
inline constexpr const char* kShopFirstVisitKey = "shop_first_visit";
inline constexpr const char* kShopTutorialKey = "shop_tutorial";
inline constexpr const char* kShopTutorialGroup = "Powerups";
inline constexpr const char* kShopSaleGroup = "Characters";
inline constexpr const char* kShopDownloadFinishedText = "Download complete";
inline constexpr const char* kShopDownloadProgressFormat = "{0:0.0} MB / {1:0.0} MB";
// The game-service panel: the saved-data key of its dialog's acceptance.
inline constexpr const char* kGameServiceDialogAcceptedKey = "GameServiceDialogAccepted";
} // namespace GameLiterals
