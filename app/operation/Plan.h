// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the plan of an operation: every folder it reads listed once,
// each matching name resolved once (its folder's descriptor and its exact
// name as listed), the output folder of each, and what the run will find
// before anything is touched (sizes, duplicate outputs, files that would be
// replaced, an output tree that overlaps the input tree).
//
// The plan also holds the folders' locks: exclusive where the run writes,
// shared where it only reads, so a run that writes in a folder and one that
// reads it exclude each other.
#pragma once

#include "FolderFiles.h"
#include "Operation.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorlix::operation {

struct Entry {
    // Vanished: listed, but gone or unreadable by the time it was looked
    // at; error says why.
    enum Kind { File, Link, Special, Unusable, Vanished };
    QByteArray host;    // the exact name
    QString name;       // decoded, for matching and output names
    QString shown;      // as the report shows it (escaped where it prints badly)
    QString outputName; // File only
    Kind kind = File;
    int64_t size = 0;
    int error = 0;
};

struct Folder {
    QString drivePath, shown; // ending with "\" and "/"
    QByteArray host;          // its host path when planned (messages only)
    Descriptor fd;
    QString error; // it could not be read: the line says why
    mode_t mode = 0700;
    std::vector<Entry> entries;
    std::vector<QByteArray> subfolders;
    QStringList notes; // subfolders that are not visited, each with its line
    // Names of regular files that end in a digit: where the leftovers of an
    // interrupted run would be (Recovery.h).
    std::vector<QByteArray> numbered;
    // Exactly these names, when the input is a selection.
    QStringList named;

    // Where its new output files go (the same descriptor in place).
    QString outDrivePath;
    int outFd = -1;
    Descriptor ownOut;       // outFd when it is a folder of its own
    Folder *outParent = nullptr; // a mirrored folder still to be made
    QByteArray outName;          // its name in outParent's output folder
    bool outMade = false;        // this run made it (it takes the input folder's mode)
    QString outError;            // it could not be made: each file's line says why

    // What renaming without replacing takes here and in the output folder
    // (both lanes may ask at once).
    std::atomic<RenameForm> rename{RenameForm::Unknown};
    std::atomic<RenameForm> outRename{RenameForm::Unknown};
    bool renamed = false; // new names in the output folder, not yet flushed
};

class Plan {
public:
    explicit Plan(const Operation &op);
    Plan(const Plan &) = delete;
    Plan &operator=(const Plan &) = delete;

    // Lists the operation's folders (each once) without touching a file.
    PlanFacts build();
    const PlanFacts &facts() const { return facts_; }
    // In the order of the run.
    const std::vector<std::shared_ptr<Folder>> &folders() const { return folders_; }

    // Takes every folder's lock; false with the refusal's text when another
    // run holds one. A folder that its file system cannot lock gets a
    // warning instead.
    bool lock(QString &message, QStringList &warnings);
    // Lists the folder again (after leftovers were put right in it).
    void relist(Folder &folder);
    // Makes the folder's mirrored output folder where it is missing, its
    // missing parents first, each flushed into its parent; false with
    // folder.outError set when it cannot be made.
    bool makeOutput(Folder &folder);
    // The mirrored folders this run made take their input folders' modes
    // (made 0700 so that nobody reads them half filled); deepest first.
    void finishOutputs();

private:
    bool list(Folder &folder);
    void planTree(const std::shared_ptr<Folder> &folder);
    void countOutputs(Folder &folder);
    void countNumbered(const Folder &folder);
    std::shared_ptr<Folder> topFolder(const QString &drivePath, const QStringList &named);
    QString overlap(const Folder &top) const;

    const Operation &op_;
    std::vector<std::shared_ptr<Folder>> folders_;
    PlanFacts facts_;
    bool built_ = false;
    // Per output folder (its path in lower case): the output names given so
    // far (lower case) and the input that gave each, for duplicates.
    QHash<QString, QHash<QString, QString>> outputs_;
    std::vector<Folder *> made_;
};

// How the stop signals' messages name a file of folder.
QByteArray SignalName(const Folder &folder, const Entry &e);

} // namespace vorlix::operation
