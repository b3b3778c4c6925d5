#include "clipfile.h"

#include "clipencoder.h"
#include "clipscene.h"
#include "katakanatable.h"

void ClipFile::write(int clipNumber, const QString &svgDir, const QString &fileName)
{
    const ClipScene scene = ClipScene::forClip(clipNumber, svgDir);
    // The title tells which katakana a file shows without decoding it, in the tests or a player.
    ClipEncoder encoder(fileName, ClipScene::kFrameSize, Timeline::kFps,
                        QString(QChar(KatakanaRowOf(clipNumber).katakana)));
    for (int f = 0; f < Timeline::kFrameCount; ++f)
        encoder.addFrame(scene.frame(f));
    encoder.finish();
}
