#include "clipfile.h"

#include "clipencoder.h"
#include "clipscene.h"
#include "kanatable.h"

void ClipFile::write(int clipNumber, const QString &svgDir, const QString &fileName)
{
    const ClipScene scene = ClipScene::forClip(clipNumber, svgDir);
    // The title tells which kana a file shows without decoding it, in the tests or a player.
    ClipEncoder encoder(fileName, ClipScene::kFrameSize, Timeline::kFps,
                        QString(QChar(KanaRowOf(clipNumber).kana)));
    for (int f = 0; f < Timeline::kFrameCount; ++f)
        encoder.addFrame(scene.frame(f));
    encoder.finish();
}
