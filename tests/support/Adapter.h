#pragma once

// One adapter with a fixed name, which a test plugs into one controller
// after another, as an installer's USB adapter goes from burner to burner:
// a link of that name to the simulator it was plugged into last.

#include "SimulatorProcess.h"
#include "SimulatorWrites.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class Adapter
{
public:
    Adapter() : path_(dir_.filePath(QStringLiteral("ttyUSB0"))) {}
    QString Path() const { return path_; }

    // Starts a controller and plugs the adapter into it; the earlier one stays
    // running, unplugged.
    bool Plug(const QStringList &options = {})
    {
        auto sim = std::make_unique<SimulatorProcess>(options);
        if (!sim->start())
            return false;
        QFile::remove(path_);
        if (!QFile::link(sim->devicePath(), path_))
            return false;
        sims_.push_back(std::move(sim));
        return true;
    }
    // The controller plugged in last, or the n-th.
    SimulatorProcess &Sim() { return *sims_.back(); }
    SimulatorProcess &Sim(size_t n) { return *sims_.at(n); }

private:
    QTemporaryDir dir_;
    QString path_;
    std::vector<std::unique_ptr<SimulatorProcess>> sims_;
};
