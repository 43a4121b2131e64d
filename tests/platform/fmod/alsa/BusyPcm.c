/* An ALSA playback device that is always busy, as a card held by another
   program answers: the tests' ALSA configuration names it to check that a
   busy device stays in the list of devices. */
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <errno.h>

SND_PCM_PLUGIN_DEFINE_FUNC(quarnbusy)
{
    (void)name;
    (void)root;
    (void)conf;
    (void)stream;
    (void)mode;
    *pcmp = NULL;
    return -EBUSY;
}
SND_PCM_PLUGIN_SYMBOL(quarnbusy);
