# Device profile of the Quarn device host: which device is emulated and which
# application is installed on it. One "key = value" per line; lines starting
# with # are comments. Info dictionary entries are "info.<Key> = [type] value"
# with type string (the default), integer, real, bool or array (comma-separated
# strings).

# Operating system, as the device reports it.
system.name = iPhone OS
system.version = 9.0

# The device: machine identifier (as the hardware reports it), model, name and
# interface idiom (phone or pad).
device.machine = iPhone7,2
device.model = iPhone
device.name = Quarn Phone
device.idiom = phone

# Main screen in points (portrait) and its scale factors.
screen.size = 375 x 667
screen.scale = 2
screen.native_scale = 2

# The URL schemes the system opens links of (comma-separated); links of any
# other scheme are refused.
url.open_schemes = http, https, mailto

# Application bundle folder (empty: the folder of the running program; a
# relative path is taken from this file's folder) and the data home under
# which Documents, Library and Library/Caches live (empty:
# $XDG_DATA_HOME/quarn/<bundle identifier>, or ~/.local/share/quarn/...).
bundle.root =
data.home =

# The folder that stands for the cloud document service: devices whose
# profiles name the same folder share their cloud documents through it (each
# keeps its own copies under its data home). Empty: no cloud documents.
cloud.documents_root =

# The application's Info dictionary.
info.CFBundleIdentifier = com.quarn.player
info.CFBundleName = Quarn
info.CFBundleDisplayName = Quarn
info.CFBundleExecutable = quarn-player
info.CFBundleVersion = 1
info.CFBundleShortVersionString = 1.0
info.UIStatusBarHidden = bool true
info.UISupportedInterfaceOrientations = array UIInterfaceOrientationPortrait, UIInterfaceOrientationPortraitUpsideDown, UIInterfaceOrientationLandscapeLeft, UIInterfaceOrientationLandscapeRight

# The engine maker's web services: endpoints and fixed texts. Empty values
# send nothing. The statistics digest text, when set, is 28 characters.
services.statistics.endpoint =
services.statistics.digest_text =
services.analytics.events_endpoint =
services.analytics.config_endpoint =
services.analytics.development_header =
services.matchmaking.base_address =
services.matchmaking.header =
services.network.master_server =
services.network.proxy =
services.network.connection_tester =
