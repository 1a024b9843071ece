"""tessola-campaign: tables of cases of the wave flume, on Slurm or on local cores."""
