// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmGraphic: the size, randomness value and byte-pair plot of one
// file.
#include "GraphicWindow.h"

#include "FormCommon.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace vorlix::randomness {

// Turns byte-pair counts into a grey image, paints it as a sharp centred square, and wraps it in a
// dialog with one button that displays, stops and closes. A press goes to the model, which answers
// through the callbacks given at construction: refresh and run events, switch the clock, show the
// plot, accept the dialog. Since events run during a plot, clock ticks, a Stop click or a close
// arrive while the first press is still being handled.
QImage PlotImage(const BytePairCounts &counts, PlotView view) {
    constexpr int kSide = BytePairCounts::kSide;
    QImage image(kSide, kSide, QImage::Format_Grayscale8);
    image.fill(0);
    // Shading spreads the logarithms of the counts that occur over the grey
    // levels from a dim but visible grey up to white.
    uint64_t lowest = UINT64_MAX, highest = 0;
    if (view == PlotView::Shaded) {
        for (int x = 0; x < kSide; ++x) {
            for (int y = 0; y < kSide; ++y) {
                // An absent pair must not lower the minimum to 0, whose logarithm would be minus
                // infinity.
                if (const uint64_t c = counts.Count(x, y); c != 0) {
                    lowest = std::min(lowest, c);
                    highest = std::max(highest, c);
                }
            }
        }
    }
    const double logLow = lowest == UINT64_MAX ? 0.0 : std::log(double(lowest));
    // Zero when the counts that occur are all equal, when there are none, and in the Points view.
    // Points are then drawn white, which also avoids dividing by zero.
    const double span = highest > lowest ? std::log(double(highest)) - logLow : 0.0;
    constexpr int kDimmest = 48;
    for (int y = 0; y < kSide; ++y) {
        uchar *row = image.scanLine(y);
        for (int x = 0; x < kSide; ++x) {
            const uint64_t c = counts.Count(x, y);
            if (c == 0) {
                continue;
            }
            if (view == PlotView::Points || span == 0.0) {
                row[x] = 255;
            } else {
                const double f = (std::log(double(c)) - logLow) / span;
                // With counts 1, 2 and 16 the middle one has f = 1/4, and 48 + round(51.75) gives
                // 100.
                row[x] = uchar(kDimmest + std::lround(f * (255 - kDimmest)));
            }
        }
    }
    return image;
}

PlotArea::PlotArea(QWidget *parent) : QWidget(parent) {
    setObjectName("Picture1");
    // Qt no longer clears the background, so paintEvent has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumSize(BytePairCounts::kSide, BytePairCounts::kSide);
}

QSize PlotArea::sizeHint() const {
    return {BytePairCounts::kSide, BytePairCounts::kSide};
}

void PlotArea::SetImage(QImage image) {
    image_ = std::move(image);
    // paintEvent compares only widths, so a copy kept here would go on showing the old image at an
    // unchanged size.
    scaled_ = QImage();
    update();
}

QRect PlotArea::PlotRect() const {
    // An area of 700 by 500 gives a square of 500 that starts at x = 100, y = 0.
    const int side = std::min(width(), height());
    return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void PlotArea::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect r = PlotRect();
    painter.fillRect(rect(), palette().window()); // beside the square plot
    painter.fillRect(r, Qt::black);
    if (image_.isNull()) {
        return;
    }
    // Scaled here to whole device pixels by nearest neighbour, so that the
    // painter draws it one to one and nothing is smoothed.
    const qreal dpr = devicePixelRatioF();
    // At a ratio of 1.5, 300 logical pixels need 450 device pixels; the ratio set on the copy
    // makes it fill 300 again.
    const int device = int(std::lround(r.width() * dpr));
    if (scaled_.isNull() || scaled_.width() != device) {
        scaled_ = image_.scaled(device, device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        scaled_.setDevicePixelRatio(dpr);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(r.topLeft(), scaled_);
}

void PlotArea::mousePressEvent(QMouseEvent *) {
    if (clicked) {
        clicked();
    }
}

// The model is built before the widgets, so its callbacks may run only after the constructor's
// body has created them.
GraphicWindow::GraphicWindow(const GraphicSetup &setup, QWidget *parent)
    : QDialog(parent), model(setup.path, setup.length,
                             {[this] {
                                  Redraw();
                                  // Paints the new bar and lets other input reach the window;
                                  // without it a plot could not be stopped.
                                  QApplication::processEvents();
                              },
                              [this](bool running) {
                                  if (running) {
                                      clock.start();
                                  } else {
                                      clock.stop();
                                  }
                              },
                              [this] { Show(); }, [this] { accept(); }}) {
    setObjectName("frmGraphic");
    setWindowTitle(setup.caption);
    auto *v = new QVBoxLayout(this);
    auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    v->addWidget(label("lblFilesize", setup.filesize));
    v->addWidget(label("lblRandomness", setup.randomness));
    picture_ = new PlotArea(this);
    picture_->setObjectName("Picture1");
    picture_->setAccessibleName(tr("Byte-pair plot"));
    // Both texts go in with one arg call, so a percent marker inside the first is not replaced by
    // the second.
    picture_->setAccessibleDescription(
        tr("Each pair of neighbouring bytes of the file is a point: the first byte across, the "
           "second down. An encrypted file fills the square evenly; text and other structured "
           "files leave it mostly dark, with bright lines and blocks. %1. %2.")
            .arg(setup.filesize, setup.randomness));
    picture_->clicked = [this] { cmdDisplay_->setFocus(); };
    v->addWidget(picture_, 1);
    progressBar_ = label("lblProgressBar", GraphicModel::EmptyBar());
    progressBar_->setAccessibleName(tr("Progress of the plot"));
    progressBar_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    v->addWidget(progressBar_);
    auto *row = new QHBoxLayout;
    shaded_ = new QCheckBox(tr("S&hade by pair count"), this);
    shaded_->setObjectName("chkShaded");
    shaded_->setToolTip(tr("Shades each point by the logarithm of how often its pair occurs"));
    // Works from the counts already held, so the file is not read again.
    connect(shaded_, &QCheckBox::toggled, this, [this] { Show(); });
    row->addWidget(shaded_);
    row->addStretch(1);
    cmdDisplay_ = new QPushButton(tr("&Display"), this);
    cmdDisplay_->setObjectName("cmdDisplay");
    // Enter presses it wherever the focus is in the window.
    cmdDisplay_->setDefault(true);
    connect(cmdDisplay_, &QPushButton::clicked, this, [this] {
        // For a plot this returns once it has ended or been stopped, so the Redraw after it shows
        // the final caption and bar.
        model.DisplayClicked();
        Redraw();
    });
    row->addWidget(cmdDisplay_);
    v->addLayout(row);

    clock.setObjectName("Clock");
    clock.setInterval(500);
    connect(&clock, &QTimer::timeout, this, [this] { Tick(); });
    ui::PrepareForm(this);
}

PlotView GraphicWindow::view() const {
    return shaded_->isChecked() ? PlotView::Shaded : PlotView::Points;
}

void GraphicWindow::Tick() {
    model.Tick();
    progressBar_->setText(model.progressBar());
}

void GraphicWindow::Show() {
    picture_->SetImage(PlotImage(model.counts(), view()));
}

void GraphicWindow::Redraw() {
    // Its access key is the first letter of each caption: Display, Stop, Close.
    cmdDisplay_->setText(QLatin1Char('&') + model.caption());
    progressBar_->setText(model.progressBar());
}

void GraphicWindow::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // A window can be shown more than once; a model past Ready is left as it is.
    if (model.state() == GraphicModel::State::Ready) {
        model.Activate();
        Redraw();
        // A hidden button cannot take the focus, so it is made visible first.
        cmdDisplay_->setVisible(true);
        cmdDisplay_->setFocus();
    }
}

// Escape and the window's close button both lead here, while the model's own accept does not. The
// model is told before the dialog hides.
void GraphicWindow::reject() {
    model.Closing(); // a running plot ends at its next check
    QDialog::reject();
}

} // namespace vorlix::randomness
