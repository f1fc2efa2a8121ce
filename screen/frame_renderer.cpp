#include "frame_renderer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <utility>

#include "sprite_cells.h"

namespace screen {

namespace {

constexpr QRgb Black = 0xff000000u, White = 0xffffffffu;
constexpr int Tile = CellSide;  // the board's cells, and the panel's, are the strip's images

// The face the game asks for, under its Japanese and its English name, and what stands in for it
// where the system has neither.
constexpr std::array FaceNames = {"ＭＳ Ｐゴシック", "MS PGothic"};
constexpr std::array StandIns = {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP", "VL PGothic",
                                 "TakaoPGothic"};
// Japanese Gothic faces whose digits are half an em wide, as the panel's layout expects.
constexpr std::array HalfWidthDigitFaces = {"IPAGothic", "VL Gothic", "TakaoGothic",
                                            "Noto Sans Mono CJK JP"};
constexpr int CharacterHeight = 35;  // pixels, so that the screen's DPI does not matter
// The letters' bounds are only approximate for smoothed edges; a margin keeps them whole.
constexpr int InkMargin = 2;

const char* const TitleText = "ぱるもな";  // the title frame's big line
const char* const Notice = "Enterでスタート";
const char* const BackToTitle = "0=ﾀｲﾄﾙ";
// Upper-left corners of the title frame's pieces and of the game-over frame's heading.
constexpr QPoint TitleAt(113, 72), TitleVaseAt(162, 162), NoticeAt(48, 252),
    BackToTitleAt(123, 288), HighScoreAt(80, 162), GameOverAt(84, 162);

// Numbers in the panel end at the window's right edge at 18 pixels per character.
constexpr int NumberRight = 360, NumberPitch = 18;
constexpr int LevelY = 216, ScoreY = 288;

// Next box and the falling column's waiting place.
constexpr int PanelLeft = 288, PanelRight = 324;
constexpr int NextX = 306, WaitX = 270, ColumnY = 54;
// The panel's labels stand at its left edge, each a row above what it names; the next box's
// corners close it at the top and the bottom, its sides fill the rows between.
constexpr int NextLabelY = 0, LevelLabelY = LevelY - Tile, ScoreLabelY = ScoreY - Tile,
              ChainLabelY = 324;
constexpr int NextBoxTop = 36, NextBoxBottom = 144;
constexpr QPoint NextArrowAt(309, 30);

// The first of names that the system has as a family, or an empty string. The list is what the
// font database already holds, so looking in it loads no face; asking Qt for a family it lacks
// would instead set off its search for a substitute through every installed face.
template <size_t N>
QString firstInstalled(const QStringList& installed, const std::array<const char*, N>& names) {
    for (const char* name : names) {
        const QString family = QString::fromUtf8(name);
        if (installed.contains(family, Qt::CaseInsensitive))
            return family;
    }
    return {};
}

QFont gameFont() {
    const QStringList installed = QFontDatabase::families();
    QString family = firstInstalled(installed, FaceNames);
    if (family.isEmpty()) {
        family = firstInstalled(installed, StandIns);
        // Whatever else asks for the face by name gets the same stand-ins (an entry in a table,
        // which costs nothing until it is used).
        QStringList standIns;
        for (const char* name : StandIns)
            standIns << QString::fromUtf8(name);
        QFont::insertSubstitutions(QString::fromUtf8(FaceNames[0]), standIns);
    }
    if (family.isEmpty())  // no Japanese Gothic at all: whatever Qt finds
        family = QString::fromUtf8(FaceNames[0]);
    QFont font(family);
    font.setPixelSize(CharacterHeight);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    // Grey edges only: the letters are white on black, and the picture may be scaled up.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

// The panel sets numbers at 18 pixels per character and ends them at the window's edge. A face
// whose digits are wider (IPAPGothic's are 22 pixels) would cut off the last digit, so the panel's
// numbers then take an installed fixed-pitch Gothic, whose digits are exactly half an em; a face
// whose digits fit serves alone.
QFont numberFont(const QFont& text) {
    if (QFontMetrics(text).horizontalAdvance(QChar(u'0')) <= NumberPitch)
        return text;
    const QStringList installed = QFontDatabase::families();
    for (const char* name : HalfWidthDigitFaces) {
        const QString family = QString::fromUtf8(name);
        if (!installed.contains(family, Qt::CaseInsensitive))
            continue;
        QFont font = text;
        font.setFamilies({family});
        if (QFontMetrics(font).horizontalAdvance(QChar(u'0')) <= NumberPitch)
            return font;
    }
    return text;
}

uint8_t over(uint8_t under, uint8_t coverage) {
    return static_cast<uint8_t>(under + ((255 - under) * coverage + 127) / 255);
}

}  // namespace

FrameRenderer::FrameRenderer(const SpriteStrip& imageList1, const SpriteStrip& imageList2,
                             std::function<void()> recordBestScore)
    : imageList1_(imageList1),
      imageList2_(imageList2),
      recordBestScore_(std::move(recordBestScore)),
      font_(gameFont()) {
    title_ = layOut(font_, QString::fromUtf8(TitleText));
    notice_ = layOut(font_, QString::fromUtf8(Notice));
    backToTitle_ = layOut(font_, QString::fromUtf8(BackToTitle));
}

// Every text is laid out once, so that no frame of play allocates.
void FrameRenderer::prepareOtherFrames() {
    if (othersPrepared_)
        return;
    highScore_ = layOut(font_, QStringLiteral("HIGH SCORE"));
    gameOver_ = layOut(font_, QStringLiteral("GAME OVER"));
    const QFont digits = numberFont(font_);
    for (int d = 0; d < Digits; ++d)
        numberGlyphs_[static_cast<size_t>(d)] = layOut(digits, QString(QChar(u'0' + d)));
    numberGlyphs_[MinusGlyph] = layOut(digits, QStringLiteral("-"));
    othersPrepared_ = true;
}

FrameRenderer::Text FrameRenderer::layOut(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    Text laid;
    laid.width = metrics.horizontalAdvance(text);
    laid.height = metrics.height();
    const QRect letters = metrics.boundingRect(text)
                              .translated(0, metrics.ascent())
                              .adjusted(-InkMargin, -InkMargin, InkMargin, InkMargin);
    const QRect area = letters | QRect(0, 0, laid.width, laid.height);
    laid.inkAt = area.topLeft();

    QImage white(area.size(), QImage::Format_RGB32);
    white.fill(Black);
    {
        QPainter painter(&white);
        painter.setFont(font);
        painter.setPen(QColor(White));
        painter.drawText(QPoint(-area.left(), metrics.ascent() - area.top()), text);
    }
    laid.ink = QImage(area.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < area.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        uint8_t* out = laid.ink.scanLine(y);
        for (int x = 0; x < area.width(); ++x)
            out[x] = static_cast<uint8_t>(qGreen(in[x]));
    }
    return laid;
}

void FrameRenderer::fillCell(QImage& canvas, int x, int y, int width, int height) {
    const QRect cell = QRect(x, y, width, height) & canvas.rect();
    for (int row = cell.top(); row <= cell.bottom(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(row));
        std::fill(line + cell.left(), line + cell.left() + cell.width(), Black);
    }
}

// White letters blended over the canvas by their coverage; on the black cell that is exact.
void FrameRenderer::drawInk(QImage& canvas, const Text& text, int x, int y) {
    const QPoint at(x + text.inkAt.x(), y + text.inkAt.y());
    const QRect area = QRect(at, text.ink.size()) & canvas.rect();
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const uint8_t* in = text.ink.constScanLine(row - at.y()) + (area.left() - at.x());
        auto* out = reinterpret_cast<QRgb*>(canvas.scanLine(row)) + area.left();
        for (int i = 0; i < area.width(); ++i) {
            const uint8_t a = in[i];
            if (a == 0)
                continue;
            const QRgb under = out[i];
            out[i] = qRgb(over(static_cast<uint8_t>(qRed(under)), a),
                          over(static_cast<uint8_t>(qGreen(under)), a),
                          over(static_cast<uint8_t>(qBlue(under)), a));
        }
    }
}

// Placed by the upper-left corner of its cell, on an opaque background in the (black) brush.
void FrameRenderer::TextOut(QImage& canvas, int x, int y, const Text& text) const {
    fillCell(canvas, x, y, text.width, text.height);
    drawInk(canvas, text, x, y);
}

// The plain decimal form at x = 360 - 18n, whatever the glyphs' real widths.
void FrameRenderer::numberOut(QImage& canvas, int y, int32_t value) const {
    char digits[12];
    const auto [end, error] = std::to_chars(std::begin(digits), std::end(digits), value);
    (void)error;  // 12 characters hold every int32_t
    const auto count = static_cast<int>(end - digits);
    const auto glyph = [this](char c) -> const Text& {
        return numberGlyphs_[static_cast<size_t>(c == '-' ? MinusGlyph : c - '0')];
    };

    int width = 0;
    for (const char* c = digits; c != end; ++c)
        width += glyph(*c).width;
    int x = NumberRight - NumberPitch * count;
    fillCell(canvas, x, y, width, glyph('0').height);
    for (const char* c = digits; c != end; ++c) {
        drawInk(canvas, glyph(*c), x, y);
        x += glyph(*c).width;
    }
}

// One pixel wide along the inside of rect: columns left and right - 1, rows top and bottom - 1.
void FrameRenderer::FrameRect(QImage& canvas, const QRect& rect, QRgb colour) {
    const QRect inside = rect & canvas.rect();
    if (inside.isEmpty())
        return;
    const auto set = [&](int x, int y) {
        if (inside.contains(x, y))
            reinterpret_cast<QRgb*>(canvas.scanLine(y))[x] = colour;
    };
    for (int x = inside.left(); x <= inside.right(); ++x) {
        set(x, rect.top());
        set(x, rect.bottom());
    }
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        set(rect.left(), y);
        set(rect.right(), y);
    }
}

void FrameRenderer::Redraw(const rules::GameState& state, Picture& Image1, Picture& Image2,
                           const QRect& PresentRect) {
    QImage& canvas = Image1.canvas();
    // Every drawing step below writes 32-bit pixels straight into the canvas.
    if (canvas.format() != QImage::Format_RGB32 && canvas.format() != QImage::Format_ARGB32)
        canvas = canvas.convertToFormat(QImage::Format_RGB32);
    canvas.fill(Black);
    if (state.Mode != rules::ModeTitle)
        prepareOtherFrames();

    if (state.Mode == rules::ModeTitle)
        drawTitleFrame(canvas);
    if (state.Mode == rules::ModePlaying)
        drawPlayFrame(state, canvas);
    if (state.Mode == rules::ModeGameOver)
        drawGameOverFrame(state, canvas);  // may throw: then nothing is presented

    Image2.CopyRect(PresentRect, canvas, PresentRect);
}

void FrameRenderer::drawTitleFrame(QImage& canvas) const {
    TextOut(canvas, TitleAt.x(), TitleAt.y(), title_);
    imageList1_.Draw(canvas, TitleVaseAt.x(), TitleVaseAt.y(), rules::VaseGreen);
    TextOut(canvas, NoticeAt.x(), NoticeAt.y(), notice_);
    TextOut(canvas, BackToTitleAt.x(), BackToTitleAt.y(), backToTitle_);
}

void FrameRenderer::drawPlayFrame(const rules::GameState& state, QImage& canvas) const {
    for (int r = 0; r <= rules::FloorRow; ++r)
        for (int c = 0; c < rules::BoardColumns; ++c)
            imageList1_.Draw(canvas, Tile * c, Tile * r, state.Board[c][r]);

    numberOut(canvas, LevelY, state.Level);
    numberOut(canvas, ScoreY, state.Score);

    imageList2_.Draw(canvas, PanelLeft, NextLabelY, LabelNext);
    imageList2_.Draw(canvas, PanelLeft, LevelLabelY, LabelLevel);
    imageList2_.Draw(canvas, PanelLeft, ScoreLabelY, LabelScore);

    imageList1_.Draw(canvas, PanelLeft, NextBoxTop, NextBoxTopLeft);
    imageList1_.Draw(canvas, PanelRight, NextBoxTop, NextBoxTopRight);
    for (int sideY = NextBoxTop + Tile; sideY < NextBoxBottom; sideY += Tile) {
        imageList1_.Draw(canvas, PanelLeft, sideY, rules::WallSide);
        imageList1_.Draw(canvas, PanelRight, sideY, rules::WallSide);
    }
    imageList1_.Draw(canvas, PanelLeft, NextBoxBottom, rules::WallFloorLeft);
    imageList1_.Draw(canvas, PanelRight, NextBoxBottom, rules::WallFloorRight);
    imageList1_.Draw(canvas, NextArrowAt.x(), NextArrowAt.y(), NextArrow);

    for (int k = 0; k < rules::PieceLength; ++k)
        imageList1_.Draw(canvas, NextX, ColumnY + Tile * k, state.NextPiece[k]);

    // From here on the brush is white.
    const bool cascading = state.CascadePhase != rules::CascadeNone || state.Clearing != 0;
    const int x = cascading ? WaitX : Tile * state.PieceX;
    const int y = cascading ? ColumnY : Tile * state.PieceY;
    for (int k = 0; k < rules::PieceLength; ++k)
        imageList1_.Draw(canvas, x, y + Tile * k, state.Piece[k]);
    FrameRect(canvas, QRect(x, y, Tile, rules::PieceLength * Tile), White);

    if (state.Chain > rules::LandingChain)
        imageList2_.Draw(canvas, PanelLeft, ChainLabelY, LabelChainLit);
    if (state.Chain == rules::LandingChain)
        imageList2_.Draw(canvas, PanelLeft, ChainLabelY, LabelChainUnlit);
}

void FrameRenderer::drawGameOverFrame(const rules::GameState& state, QImage& canvas) const {
    // The record comes first: it may find that another copy of the game recorded a better
    // score meanwhile, and then this game's heading is no longer HIGH SCORE.
    if (recordBestScore_)
        recordBestScore_();
    if (state.Score > state.BestAtStart)
        TextOut(canvas, HighScoreAt.x(), HighScoreAt.y(), highScore_);
    else
        TextOut(canvas, GameOverAt.x(), GameOverAt.y(), gameOver_);
}

}  // namespace screen
