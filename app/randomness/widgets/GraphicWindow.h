// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmGraphic: the size, randomness value and byte-pair plot of one
// file; a thin view over GraphicModel.
#pragma once

#include "BytePairPlot.h"
#include "RandomnessReport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QTimer>

class QCheckBox;
class QLabel;
class QPushButton;

namespace vorlix::randomness {

enum class PlotView {
    Points, // a white point for every pair that occurs
    Shaded, // each point shaded by the logarithm of its pair's count
};

// The plot as a 256 x 256 image, x to the right and y downwards, white on
// black.
QImage PlotImage(const BytePairCounts &counts, PlotView view);

// Picture1: the plot, scaled to the area without blurring (every point a
// sharp square of device pixels, at any scale factor).
class PlotArea : public QWidget {
public:
    explicit PlotArea(QWidget *parent);
    void SetImage(QImage image);
    QSize sizeHint() const override;
    // The square the plot fills, in the widget's coordinates.
    QRect PlotRect() const;
    std::function<void()> clicked;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage image_;
    QImage scaled_; // image_ at device resolution, made when needed
};

class GraphicWindow : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(GraphicWindow)

public:
    explicit GraphicWindow(const GraphicSetup &setup, QWidget *parent = nullptr);

    GraphicModel model;
    QTimer clock; // Clock, 500 ms

    PlotView view() const;
    // One tick of the clock: the bar shows the progress position.
    void Tick();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void Show();
    void Redraw();

    PlotArea *picture_;
    QLabel *progressBar_;
    QPushButton *cmdDisplay_;
    QCheckBox *shaded_;
};

} // namespace vorlix::randomness
