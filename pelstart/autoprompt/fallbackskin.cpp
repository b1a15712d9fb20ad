/*
 * Draws a skin for the three layouts from the kButtons table and hands back a definition that
 * names the image files. makeFallbackSkin() places the six buttons on a grid per layout, and the
 * same rectangles drive the painted background, the highlight images and the mouse polygons, so
 * picture and hit area agree. save() writes a picture at both densities, and one failed write
 * gives up the whole skin with nullopt.
 */
#include "fallbackskin.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <array>
#include <functional>
#include <string>

namespace pelx::autoprompt {

namespace {

struct Button {
    const char* label;
    const char* command;
};
constexpr std::array<Button, 6> kButtons{{
    {"Scan", "0,PropertyPages,1,PROP_StartScan"},
    {"Scan to e-mail", "0,PropertyPages,1,PROP_StartEmailScan"},
    {"Copy", "0,PropertyPages,1,PROP_StartCopy"},
    {"Fax", "0,PropertyPages,1,PROP_StartFax"},
    {"Settings", "0,PropertyPages,1,PROP_DisplaySettings"},
    {"Close", "0,PropertyPages,0,PROP_CloseAutoPrompt"},
}};
constexpr int kButtonW = 120, kButtonH = 34, kGap = 8;

// Paints the same drawing at scale 1 and 2. `draw` works in logical coordinates: the pixel ratio
// set on the image makes the painter enlarge them. False on the first failure; files already
// written stay.
bool save(const std::filesystem::path& dir, const std::string& name, QSize size,
          const std::function<void(QPainter&)>& draw) {
    for (int scale : {1, 2}) {
        QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(0xec, 0xec, 0xec));
        {
            // The painter must be finished before the image is saved, hence its own scope.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            draw(p);
        }
        const auto path = dir / (name + (scale == 2 ? "@2x.png" : ".png"));
        // Written under another name and then renamed, so `path` does not hold a half-written
        // picture. The name still ends in .png because QImage::save() takes the format from the
        // suffix.
        const auto temp = dir / (name + ".part.png");
        image.setDevicePixelRatio(1);
        std::error_code ec;
        if (!image.save(QString::fromStdString(temp.string())))
            return false;
        std::filesystem::rename(temp, path, ec);
        if (ec)
            return false;
    }
    return true;
}

void drawButton(QPainter& p, QRect r, const char* label, bool lit) {
    p.setPen(lit ? QColor(0x2a, 0x5d, 0xc8) : QColor(0xa0, 0xa0, 0xa0));
    p.setBrush(lit ? QColor(0xd6, 0xe4, 0xff) : QColor(Qt::white));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    QFont f = p.font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(r, Qt::AlignCenter, label);
}

// Outline as text for parsePolygon(): the point count, then the corners clockwise. The first
// button (8, 8, 120 x 34) gives "4 8 8 128 8 128 42 8 42".
std::string polygonOf(QRect r) {
    return "4 " + std::to_string(r.left()) + " " + std::to_string(r.top()) + " " +
           std::to_string(r.left() + r.width()) + " " + std::to_string(r.top()) + " " +
           std::to_string(r.left() + r.width()) + " " + std::to_string(r.top() + r.height()) + " " +
           std::to_string(r.left()) + " " + std::to_string(r.top() + r.height());
}

}  // namespace

std::optional<SkinSet> makeFallbackSkin(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    SkinSet set;
    // Floating: two rows of three; horizontal: one row; vertical: one column.
    const std::array<int, 3> columns{3, 6, 1};
    for (int s = kFloating; s <= kVertical; ++s) {
        const int cols = columns[s];
        const int rows = (6 + cols - 1) / cols;
        // One gap before the first button and one after each: floating is 392 x 92, horizontal 776
        // x 50, vertical 136 x 260.
        const QSize size(kGap + cols * (kButtonW + kGap), kGap + rows * (kButtonH + kGap));
        std::vector<QRect> rects;
        for (int i = 0; i < 6; ++i)
            rects.emplace_back(kGap + (i % cols) * (kButtonW + kGap),
                               kGap + (i / cols) * (kButtonH + kGap), kButtonW, kButtonH);
        const std::string name = std::string("plain") + skinPrefix(s);
        if (!save(dir, name, size, [&](QPainter& p) {
                for (int i = 0; i < 6; ++i)
                    drawButton(p, rects[i], kButtons[i].label, false);
            }))
            return std::nullopt;
        SkinDef& skin = set.skins[s];
        skin.background = {1, (dir / (name + ".png")).string()};
        for (int i = 0; i < 6; ++i) {
            const std::string lit = name + "-" + std::to_string(i);
            if (!save(dir, lit, rects[i].size(), [&](QPainter& p) {
                    drawButton(p, QRect(QPoint(0, 0), rects[i].size()), kButtons[i].label, true);
                }))
                return std::nullopt;
            HotSpotDef h;
            h.toolTip = {1, kButtons[i].label};
            // The parse results are used without a check, so an edited command in kButtons must
            // stay one that parseCommand() accepts.
            h.command = *parseCommand(kButtons[i].command);
            h.highlight = {1, (dir / (lit + ".png")).string()};
            h.drawLoc = rects[i].topLeft();
            h.mouseCheck = *parsePolygon(polygonOf(rects[i]));
            skin.hotSpots.push_back(std::move(h));
        }
        if (s == kFloating)
            set.windowRegion = *parsePolygon(polygonOf(QRect(QPoint(0, 0), size)));
    }
    return set;
}

}  // namespace pelx::autoprompt
